/*
 * Loads and saves an operation's settings as JSON in the preferences, under the operation's own
 * defaults key.
 */
#include "camlib/ops/OpDefaults.h"

#include "camlib/ops/CMachineOp.h"
#include "tl/core/json_value.h"

bool LoadOpDefaults(CMachineOp& op, json_value& preferences)
{
    const bool ok = op.FromJson(preferences[op.GetDefaultsKey()]);
    // Must follow FromJson, which could otherwise leave the saved id on the operation.
    op.ResetId();
    return ok;
}

bool SaveOpDefaults(const CMachineOp& op, json_value& preferences)
{
    preferences[op.GetDefaultsKey()] = op.ToJson();
    return true;
}
