#include "IPGenPipeline.h"

void IPGenPipeline::Add(const QString& name, IPGenStage::Policy policy, std::function<int()> run)
{
    stages.append(IPGenStage{name, policy, std::move(run)});
}

int IPGenPipeline::Run(const std::function<bool()>& cancelled, QStringList* ran) const
{
    int result = 0;
    for (const IPGenStage& stage : stages) {
        if (stage.policy != IPGenStage::Always && (result != 0 || (cancelled && cancelled())))
            continue;
        if (ran)
            ran->append(stage.name);
        const int code = stage.run ? stage.run() : 0;
        if (stage.policy == IPGenStage::StopOnError)
            result = code;
    }
    return result;
}

QStringList IPGenPipeline::Names() const
{
    QStringList names;
    for (const IPGenStage& stage : stages)
        names.append(stage.name);
    return names;
}
