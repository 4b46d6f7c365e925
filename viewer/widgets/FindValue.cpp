#include "FindValue.h"

#include "viewer/model/WaveSearch.h"
#include "viewer/model/WavesCfg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton* NewButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(100);
    return button;
}

}  // namespace

FindValue::FindValue(WavesCfg* cfg, SdfIntf* sdf, WaveMarkerAccess* markers, QWidget* parent)
    : QDialog(parent), cfg(cfg), sdf(sdf), markers(markers)
{
    setObjectName(QStringLiteral("FindValue"));
    setWindowTitle(tr("Find Value"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(400, 306);
    setMinimumWidth(400);

    auto* signalGroup = new QGroupBox(tr("Selected Signal"), this);
    signalGroup->setObjectName(QStringLiteral("selectedSignal_groupBox"));
    selectedSignals_label = new QLabel(QStringLiteral("-"), signalGroup);
    selectedSignals_label->setObjectName(QStringLiteral("selectedSignals_label"));
    (new QVBoxLayout(signalGroup))->addWidget(selectedSignals_label);

    auto* searchGroup = new QGroupBox(tr("Search Definition"), this);
    searchGroup->setObjectName(QStringLiteral("SearchDefinition_groupBox"));
    auto* valueLabel = new QLabel(tr("Value"), searchGroup);
    valueLabel->setObjectName(QStringLiteral("value_label"));
    value_lineEdit = new QLineEdit(searchGroup);
    value_lineEdit->setObjectName(QStringLiteral("value_lineEdit"));
    value_lineEdit->setMinimumWidth(200);
    matchWholeWord_checkBox = new QCheckBox(tr("Match &whole word"), searchGroup);
    matchWholeWord_checkBox->setObjectName(QStringLiteral("matchWholeWord_checkBox"));
    auto* searchLayout = new QVBoxLayout(searchGroup);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(valueLabel);
    valueRow->addWidget(value_lineEdit);
    searchLayout->addLayout(valueRow);
    searchLayout->addWidget(matchWholeWord_checkBox);

    messasge_label = new QLabel(this);
    messasge_label->setObjectName(QStringLiteral("messasge_label"));

    auto* buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("buttons_frame"));
    buttons->setFrameShape(QFrame::NoFrame);
    findPrevious_pushButton = NewButton(tr("Find Previous"), "findPrevious_pushButton", buttons);
    findNext_pushButton = NewButton(tr("Find Next"), "findNext_pushButton", buttons);
    findNext_pushButton->setDefault(true);
    close_pushButton = NewButton(tr("Close"), "close_pushButton", buttons);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->addWidget(findPrevious_pushButton);
    buttonRow->addWidget(findNext_pushButton);
    buttonRow->addStretch();
    buttonRow->addWidget(close_pushButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(signalGroup);
    layout->addWidget(searchGroup);
    layout->addWidget(messasge_label);
    layout->addWidget(buttons);

    eraseTimer = new QTimer(this);
    eraseTimer->setSingleShot(true);
    connect(eraseTimer, &QTimer::timeout, this, &FindValue::EraseMessage);
    connect(this, &FindValue::ShowMessage, this, &FindValue::ShowMessageSlot);
    connect(findNext_pushButton, &QPushButton::clicked, this, &FindValue::on_findNext_pushButton_clicked);
    connect(findPrevious_pushButton, &QPushButton::clicked, this, &FindValue::on_findPrevious_pushButton_clicked);
    connect(close_pushButton, &QPushButton::clicked, this, &FindValue::on_close_pushButton_clicked);

    UpdateSignal();
    setFixedWidth(width());
}

FindValue::~FindValue()
{
    // The task reads the dialog's fields until it has answered.
    while (searching)
        QThread::usleep(100);
}

void FindValue::UpdateSignal()
{
    if (cfg) {
        const QVector<WaveCfg*> waves = cfg->SelectedWaves();
        if (!waves.isEmpty())
            selectedSignals_label->setText(waves.first()->Name());
        const FindValueState state = cfg->SearchHistory().FindValue();
        value_lineEdit->setText(state.text);
        matchWholeWord_checkBox->setChecked(state.matchWholeWord);
    }
}

void FindValue::on_findPrevious_pushButton_clicked()
{
    Find(false);
}

void FindValue::on_findNext_pushButton_clicked()
{
    Find(true);
}

void FindValue::on_close_pushButton_clicked()
{
    reject();
}

void FindValue::ShowMessageSlot(const QString& text)
{
    messasge_label->setText(text);
    eraseTimer->start(2000);
}

void FindValue::EraseMessage()
{
    messasge_label->clear();
}

void FindValue::Find(bool forward)
{
    if (!cfg || searching)
        return;
    direction = forward ? 1 : 0;
    FindValueState state;
    state.text = value_lineEdit->text();
    state.matchWholeWord = matchWholeWord_checkBox->isChecked();
    cfg->SearchHistory().SetFindValueState(state);

    const QVector<WaveCfg*> waves = cfg->SelectedWaves();
    if (!sdf || !markers || waves.isEmpty() || !markers->CurrentMarkerSample(&position))
        return;
    searchText = state.text.toUpper();
    matchWholeWord = state.matchWholeWord;
    radix = waves.first()->Radix();
    const quint32 signalId = waves.first()->SignalId();

    searching = true;
    QThreadPool::globalInstance()->start([this, signalId] {
        const qint64 found =
            WaveSearch::FindValue(*sdf, signalId, position, direction != 0, searchText, matchWholeWord, radix);
        QMetaObject::invokeMethod(this, [this, found] { SearchDone(found); }, Qt::QueuedConnection);
        searching = false;
    });
}

void FindValue::SearchDone(qint64 sample)
{
    if (sample < 0) {
        Q_EMIT ShowMessage(QStringLiteral("<font color='red'>Value not found.</font>"));
        return;
    }
    position = quint64(sample);
    markers->MoveCurrentMarker(position);
    Q_EMIT ValueFound(position);
}
