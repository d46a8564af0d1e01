/*
 * Hands the job file one callback that creates a default relief and another that turns down any
 * geometry other than a tlReliefModel before serializing.
 */
#include "relief/ReliefJobForm.h"

#include "relief/ReliefModel.h"
#include "tolvane/job/JobFile.h"

void RegisterReliefJobForm()
{
    JobGeometryForm form;
    form.create = [] { return std::make_shared<tlReliefModel>(); };
    form.serialize = [](json_value& node, int direction, CGeometry& geometry) {
        auto* relief = dynamic_cast<tlReliefModel*>(&geometry);
        return relief && SerializeRelief(node, direction, *relief);
    };
    SetReliefJobForm(std::move(form));
}
