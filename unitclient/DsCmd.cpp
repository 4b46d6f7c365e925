#include "DsCmd.h"

void DsEyeScanValue::RegisterMetaType()
{
    static const bool done = [] {
        qRegisterMetaType<DsEyeScanValue>("DsEyeScanValue");
        return true;
    }();
    Q_UNUSED(done);
}

DsCmd::DsCmd(quint32 type) : ZarCmd(type, AnyThread) {}

void DsCmd::ToString(QString& text) const
{
    ZarCmd::ToString(text);
    text += QStringLiteral("linkUuid : %1\n").arg(linkUuid);
}

DsCmdConfigIbert::DsCmdConfigIbert() : DsCmd(DsCmdType::ConfigIbert) {}

DsCmdControlIbert::DsCmdControlIbert() : DsCmd(DsCmdType::ControlIbert) {}

DsCmdIbertState::DsCmdIbertState() : DsCmd(DsCmdType::IbertState) {}

DsCmdEyeScanControl::DsCmdEyeScanControl() : DsCmd(DsCmdType::EyeScanControl) {}

void DsCmdEyeScanControl::ToString(QString& text) const
{
    ZarCmd::ToString(text);
}

EyeScanProxy::EyeScanProxy(QObject* parent) : QObject(parent)
{
    DsEyeScanValue::RegisterMetaType();
}

void EyeScanProxy::SetStarted(bool value)
{
    started = value;
}

void EyeScanProxy::Deliver(const DsEyeScanValue& value)
{
    Q_EMIT Value(value);
}
