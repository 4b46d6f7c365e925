#include "FindSignal.h"

#include "viewer/model/UserAction.h"
#include "viewer/model/WaveSearchHistory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

FindSignal::FindSignal(WaveSearchHistory* history, QWidget* parent) : QDialog(parent), history(history)
{
    setObjectName(QStringLiteral("FindSignal"));
    setWindowTitle(tr("Find Signal"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(378, 170);

    findValue_comboBox = new QComboBox(this);
    findValue_comboBox->setObjectName(QStringLiteral("findValue_comboBox"));
    findValue_comboBox->setEditable(true);
    findValue_comboBox->setMinimumWidth(250);
    findValue_comboBox->setInsertPolicy(QComboBox::NoInsert);
    matchWholeWord_checkBox = new QCheckBox(tr("Match &whole word"), this);
    matchWholeWord_checkBox->setObjectName(QStringLiteral("matchWholeWord_checkBox"));
    matchCase_checkBox = new QCheckBox(tr("Match &case"), this);
    matchCase_checkBox->setObjectName(QStringLiteral("matchCase_checkBox"));
    wrapAround_checkBox = new QCheckBox(tr("Wra&p around"), this);
    wrapAround_checkBox->setObjectName(QStringLiteral("wrapAround_checkBox"));
    messasge_label = new QLabel(this);
    messasge_label->setObjectName(QStringLiteral("messasge_label"));
    findNext_pushButton = new QPushButton(tr("Find Next"), this);
    findNext_pushButton->setObjectName(QStringLiteral("findNext_pushButton"));
    findNext_pushButton->setMinimumWidth(100);
    findNext_pushButton->setDefault(true);
    findPrevious_pushButton = new QPushButton(tr("Find Previous"), this);
    findPrevious_pushButton->setObjectName(QStringLiteral("findPrevious_pushButton"));
    close_pushButton = new QPushButton(tr("Close"), this);
    close_pushButton->setObjectName(QStringLiteral("close_pushButton"));

    auto* left = new QVBoxLayout;
    left->addWidget(findValue_comboBox);
    left->addWidget(matchWholeWord_checkBox);
    left->addWidget(matchCase_checkBox);
    left->addWidget(wrapAround_checkBox);
    left->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    left->addWidget(messasge_label);
    auto* right = new QVBoxLayout;
    right->addWidget(findNext_pushButton);
    right->addWidget(findPrevious_pushButton);
    right->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    right->addWidget(close_pushButton);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    eraseTimer = new QTimer(this);
    eraseTimer->setSingleShot(true);
    connect(eraseTimer, &QTimer::timeout, this, &FindSignal::EraseMessage);
    connect(findNext_pushButton, &QPushButton::clicked, this, &FindSignal::on_findNext_pushButton_clicked);
    connect(findPrevious_pushButton, &QPushButton::clicked, this, &FindSignal::on_findPrevious_pushButton_clicked);
    connect(close_pushButton, &QPushButton::clicked, this, &FindSignal::on_close_pushButton_clicked);

    const FindSignalState state = history ? history->FindSignal() : FindSignalState();
    findValue_comboBox->addItems(state.texts);
    matchWholeWord_checkBox->setChecked(state.matchWholeWord);
    matchCase_checkBox->setChecked(state.matchCase);
    wrapAround_checkBox->setChecked(state.wrapAround);
    // Earlier texts are offered as typed, case and all.
    auto* completer = new QCompleter(state.texts, this);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    findValue_comboBox->setCompleter(completer);
}

FindSignal::~FindSignal()
{
    SaveState();
}

void FindSignal::SetMessage(const QString& text, qint32 timeout)
{
    messasge_label->setText(text);
    eraseTimer->start(timeout);
}

void FindSignal::EraseMessage()
{
    messasge_label->clear();
}

void FindSignal::on_findNext_pushButton_clicked()
{
    Find(true);
}

void FindSignal::on_findPrevious_pushButton_clicked()
{
    Find(false);
}

void FindSignal::on_close_pushButton_clicked()
{
    reject();
}

void FindSignal::Find(bool forward)
{
    EraseMessage();
    SaveState();
    auto* action = new UserActionFind(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Worker);
    action->byName = true;
    action->text = findValue_comboBox->currentText();
    action->forward = forward;
    Q_EMIT UserActionEvent(action);
}

void FindSignal::SaveState()
{
    if (!history)
        return;
    const QString current = findValue_comboBox->currentText();
    QStringList texts{current};
    for (int i = 0; i < findValue_comboBox->count(); ++i)
        texts.append(findValue_comboBox->itemText(i));
    texts.removeDuplicates();
    findValue_comboBox->blockSignals(true);
    findValue_comboBox->clear();
    findValue_comboBox->addItems(texts);
    findValue_comboBox->setCurrentIndex(0);
    findValue_comboBox->blockSignals(false);
    if (auto* completer = findValue_comboBox->completer())
        completer->setModel(new QStringListModel(texts, completer));

    FindSignalState state;
    state.texts = texts;
    state.matchWholeWord = matchWholeWord_checkBox->isChecked();
    state.matchCase = matchCase_checkBox->isChecked();
    state.wrapAround = wrapAround_checkBox->isChecked();
    history->SetFindSignalState(state);
}
