#pragma once
/// `WriteJobGcode`: the G-code output of the inspection. For every setup
/// of a job the user chooses a post processor and a file, and the setup's
/// moves are written there, each file under a cancellable progress window.
///
/// Thread rules: user-interface thread (the writing runs on a worker behind
/// the progress window).

class CJob;

/// Writes every setup of `job`; `units` is the document's unit code.
/// Refuses with a message, writing nothing, while an enabled operation is
/// stale (its moves would not match its settings or its tool) or while the
/// programs of its setups would use one tool number for two different
/// cutters, in one program or across them (the machine has one tool table;
/// the message describes them in the display unit: no post is chosen yet). A setup whose
/// ticked operations hold no cut gets no file (`GcodeFileWriter`).
void WriteJobGcode(CJob& job, int units);
