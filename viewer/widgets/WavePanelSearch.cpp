#include "WavePanelSearch.h"

#include "FindSignal.h"
#include "FindValue.h"
#include "viewer/model/UserAction.h"
#include "WaveEditor.h"
#include "WavePanel.h"
#include "WaveMarkers.h"
#include "viewer/model/WaveSelection.h"
#include "WaveView.h"
#include "viewer/model/WavesCfg.h"

#include <QCoreApplication>
#include <QThread>

namespace {

bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The current marker of the panel's marker bar. Moved from the action
// worker (event and trigger searches) or the GUI thread (the find-value
// dialog), as the panel's own marker moves are.
class BarMarkerAccess : public WaveMarkerAccess
{
public:
    explicit BarMarkerAccess(WaveMarkers* bar) : bar(bar) {}

    bool CurrentMarkerSample(quint64* sample) const override
    {
        if (!bar || !bar->CurrentMarker())
            return false;
        *sample = bar->CurrentSample();
        return true;
    }
    void MoveCurrentMarker(quint64 sample) override
    {
        if (bar)
            bar->MoveCurrentToSample(sample);
    }

private:
    QPointer<WaveMarkers> bar;
};

}  // namespace

WavePanelSearch::WavePanelSearch(WavePanel* panel) : QObject(nullptr), panel(panel)
{
    search.SetSelection(&panel->Selection());
    barMarkers = std::make_unique<BarMarkerAccess>(panel->Markers());
    search.SetMarkers(barMarkers.get());
    AttachOpenDataBase();
}

WavePanelSearch::~WavePanelSearch()
{
    delete findSignal;
    delete findValue;
}

FindSignal* WavePanelSearch::FindSignalDialog() const
{
    return findSignal;
}

FindValue* WavePanelSearch::FindValueDialog() const
{
    return findValue;
}

void WavePanelSearch::AttachOpenDataBase()
{
    WaveDataBase& database = panel->DataBaseState();
    WavesCfg* cfg = &database.Cfg();
    search.SetCfg(cfg);
    search.SetSdf(&database.Sdf());
    // The panel attaches each new configuration to its selection; this
    // only catches one that has not reached it yet.
    if (panel->Selection().Cfg() != cfg)
        panel->Selection().SetWavesCfg(cfg);
}

bool WavePanelSearch::Dispatch(UserAction* action)
{
    auto* find = dynamic_cast<UserActionFind*>(action);
    if (!find)
        return false;
    AttachOpenDataBase();

    // One flag is set by every sender; should several be, the first in
    // this order wins.
    if (find->marker) {
        panel->FindMarker(find->forward);
        return true;
    }
    qint32 kind = -1;
    if (find->anyTransition)
        kind = WaveSearch::AnyChange;
    else if (find->risingEdge)
        kind = WaveSearch::RisingEdge;
    else if (find->fallingEdge)
        kind = WaveSearch::FallingEdge;
    if (kind >= 0) {
        if (search.FindEvent(find->forward, kind))
            ShowCurrentMarker();
        return true;
    }
    if (find->trigger) {
        if (search.FindTrigger(find->forward))
            ShowCurrentMarker();
        return true;
    }
    if (find->openFindSignal) {
        QMetaObject::invokeMethod(this, &WavePanelSearch::OpenFindSignal,
                                  OnGuiThread() ? Qt::DirectConnection : Qt::QueuedConnection);
        return true;
    }
    if (find->byName) {
        FindByName(*find);
        return true;
    }
    if (find->openFindValue) {
        QMetaObject::invokeMethod(this, &WavePanelSearch::OpenFindValue,
                                  OnGuiThread() ? Qt::DirectConnection : Qt::QueuedConnection);
        return true;
    }
    if (find->snapToggle) {
        // The toolbar's button only shows its own state: the setting that
        // the marker moves follow is the panel's, inverted at each click.
        panel->Editor().ToggleSnapTransition();
        return true;
    }
    return false;
}

void WavePanelSearch::FindByName(const UserActionFind& find)
{
    bool found = false;
    {
        WaveRefreshLocker lock(panel->RefreshEngine());
        found = panel->Selection().FindName(find.text, find.forward);
    }
    if (found) {
        ScrollToObject(panel->Selection().Anchor());
        panel->Refresh(8);
    } else {
        // The search cleared every selection.
        panel->Refresh(8);
        Q_EMIT FindSignalMessage(QStringLiteral("<font color='red'>Signal not found.</font>"), NotFoundTimeout);
    }
    Q_EMIT FindValueUpdateSignal();
}

void WavePanelSearch::SelectionChanged()
{
    Q_EMIT FindValueUpdateSignal();
}

void WavePanelSearch::ScrollToObject(qint64 objectId)
{
    WavesCfg& cfg = panel->DataBaseState().Cfg();
    CfgObject* object = cfg.FindDisplayedObject(quint32(objectId));
    if (!object)
        return;
    // A found row that is not wholly shown comes in at the top, with the
    // rows after it.
    panel->ScrollRowIntoView(object->VerticalOffset(), qint32(object->Height()), true);
}

void WavePanelSearch::ShowCurrentMarker()
{
    quint64 sample = 0;
    if (search.Markers() && search.Markers()->CurrentMarkerSample(&sample))
        panel->CenterOnSample(sample);
    panel->Refresh(7);
}

void WavePanelSearch::OpenFindSignal()
{
    if (findSignal) {
        findSignal->raise();
        findSignal->activateWindow();
        return;
    }
    WavesCfg& cfg = panel->DataBaseState().Cfg();
    findSignal = new FindSignal(&cfg.SearchHistory(), panel->parentWidget());
    connect(findSignal, &QDialog::finished, this, &WavePanelSearch::FindSignalNameFinished);
    connect(findSignal, &FindSignal::UserActionEvent, panel, &WavePanel::UserActionEvent);
    connect(this, &WavePanelSearch::FindSignalMessage, findSignal, &FindSignal::SetMessage);
    findSignal->show();
}

void WavePanelSearch::OpenFindValue()
{
    quint64 sample = 0;
    if (!search.Markers() || !search.Markers()->CurrentMarkerSample(&sample))
        return;
    if (findValue) {
        findValue->raise();
        findValue->activateWindow();
        return;
    }
    WaveDataBase& database = panel->DataBaseState();
    findValue = new FindValue(&database.Cfg(), &database.Sdf(), search.Markers(), panel);
    connect(findValue, &QDialog::finished, this, &WavePanelSearch::FindSignalValueFinished);
    connect(this, &WavePanelSearch::FindValueUpdateSignal, findValue, &FindValue::UpdateSignal);
    connect(findValue, &FindValue::ValueFound, this, [this](quint64 found) {
        panel->CenterOnSample(found);
        panel->Refresh(7);
    });
    findValue->show();
}

void WavePanelSearch::FindSignalNameFinished()
{
    if (findSignal)
        findSignal->deleteLater();
}

void WavePanelSearch::FindSignalValueFinished()
{
    if (findValue)
        findValue->deleteLater();
}
