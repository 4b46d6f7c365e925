#include "IPGenRunSynthesis.h"

IPGenRunSynthesis::IPGenRunSynthesis(QObject* parent) : IpInsertBase(parent)
{
}

IPGenRunSynthesisXil::IPGenRunSynthesisXil(IPGenShell* shellLink, QObject* parent)
    : IPGenRunSynthesis(parent), shell(shellLink)
{
}

int IPGenRunSynthesisXil::Run(QString workFolder)
{
    IpInsertBase::SetWorkFolder(workFolder);
    StartItem(IpInsertItem::Synthesize);
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Synthesize, InsertionProgressState::Running));
    if (cancelled) {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Synthesize, InsertionProgressState::Failed));
        FinishItem(FinishCancelled);
        return 0;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Synthesize, InsertionProgressState::Done));
    FinishItem(FinishDone);
    return 0;
}
