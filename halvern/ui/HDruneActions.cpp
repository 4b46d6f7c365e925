#include "HDruneActions.h"

#include <QDataStream>
#include <QIODevice>

namespace HDruneDrag {

QByteArray Encode(const HDruneAction& action)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(action.Type()) << action.column << action.second << action.index << action.target;
    return data;
}

bool Decode(const QByteArray& data, HDruneAction& action)
{
    QDataStream in(data);
    qint32 values[5];
    for (qint32& value : values)
        in >> value;
    if (in.status() != QDataStream::Ok)
        return false;
    action.SetType(values[0]);
    action.column = values[1];
    action.second = values[2];
    action.index = values[3];
    action.target = values[4];
    return true;
}

}  // namespace HDruneDrag

static void InitHalvernUnitImageResources()
{
    Q_INIT_RESOURCE(HalvernUnitImages);
}

void HInitUnitImages()
{
    static const bool done = (InitHalvernUnitImageResources(), true);
    Q_UNUSED(done)
}
