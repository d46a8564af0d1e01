#pragma once
/// The last-used settings of each operation kind, kept at the top level of
/// the preferences document under the kind's defaults key
/// (`CMachineOp::GetDefaultsKey`). These are the document halves: the
/// application's forms fetch its preferences and mark them changed, then
/// call these.
///
/// Thread rules: the preferences document is not locked; call from the
/// thread that owns it (the user-interface thread).

class CMachineOp;
class json_value;

/// Reads the operation's settings from `preferences[key]` (an absent member
/// is added as an undefined value and read as such) with
/// `CMachineOp::FromJson`, then gives the operation a fresh id whatever the
/// read gave. Returns the read's result.
bool LoadOpDefaults(CMachineOp& op, json_value& preferences);

/// `preferences[key]` becomes `CMachineOp::ToJson` of the operation,
/// replacing what was there. Always true.
bool SaveOpDefaults(const CMachineOp& op, json_value& preferences);
