#pragma once
/// Lets the job file store and read a relief: registers the relief's JSON
/// form (`SerializeRelief`) with the job file of the document library,
/// which cannot see the application's types itself.

/// Registers the form; called once at start-up on the user-interface
/// thread, before any job file is read or written (tests call it in their
/// set-up). Calling it again changes nothing.
void RegisterReliefJobForm();
