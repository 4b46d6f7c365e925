// The generation as data: an ordered list of stages, each with a policy
// that says when it runs and whether its code counts, and one runner. The
// driver builds the list for the family and the cache hit, then runs it;
// no stage calls another.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct IPGenStage
{
    enum Policy {
        // Runs while the result is 0 and no cancel was asked; its code
        // becomes the result.
        StopOnError,
        // Runs under the same condition; its code does not count.
        Advisory,
        // Runs whatever happened before (closing what was opened); its code
        // does not count.
        Always,
    };

    QString name;
    Policy policy = StopOnError;
    std::function<int()> run;
};

class IPGenPipeline
{
public:
    void Add(const QString& name, IPGenStage::Policy policy, std::function<int()> run);

    // Runs the stages in order: the first non-zero code of a StopOnError
    // stage is the result (0 when none failed, also after a cancel). The
    // names of the stages that ran are appended to ran when given.
    int Run(const std::function<bool()>& cancelled, QStringList* ran = nullptr) const;

    QStringList Names() const;
    int Count() const { return stages.size(); }

private:
    QVector<IPGenStage> stages;
};
