#include "HCaptureControl.h"

#include "HalvernPanelImages.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureCfg.h"
#include "halvern/HCaptureTimeRange.h"
#include "halvern/HProjectActions.h"
#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QStringList unitList{QStringLiteral("ns"), QStringLiteral("us"), QStringLiteral("ms"), QStringLiteral("s")};

const char* const unitFieldStyle =
    "QFrame[class=\"unitField\"] { background: #232323; border: 1px solid #3a3a3a; border-radius: 4px; }"
    "QFrame[class=\"unitField\"] QLabel, QFrame[class=\"unitField\"] QLineEdit, "
    "QFrame[class=\"unitField\"] QComboBox { background: transparent; border: none; color: #e0e0e0; "
    "padding: 2px 6px; }"
    "QFrame[class=\"unitField\"] QComboBox { border-left: 1px solid #3a3a3a; padding-right: 2px; }"
    "QFrame[class=\"unitField\"] QComboBox[synced=\"true\"] { border-left: 1px solid #d9541f; }"
    "QFrame[class=\"unitField\"] QComboBox::drop-down { border: none; width: 16px; }"
    "QFrame[class=\"unitField\"] QComboBox::down-arrow { image: url(:/resources/images/icons/chevron_down.svg); "
    "width: 8px; height: 8px; }"
    "QFrame[class=\"unitField\"] QComboBox QAbstractItemView { background: #2b2b2b; color: #e0e0e0; "
    "border: 1px solid #3a3a3a; selection-background-color: #d9541f; outline: none; }"
    "QFrame[class=\"unitField\"] QLabel:disabled, QFrame[class=\"unitField\"] QLineEdit:disabled, "
    "QFrame[class=\"unitField\"] QComboBox:disabled { color: #6a6a6a; background: transparent; }";

double UnitFactor(const QString& unit)
{
    switch (unitList.indexOf(unit)) {
    case 1:
        return 1e3;
    case 2:
        return 1e6;
    case 3:
        return 1e9;
    default:
        return 1;
    }
}

void SetBoxUnit(QComboBox* box, const QString& unit)
{
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(qMax(0, box->findText(unit)));
}
}  // namespace

HCaptureControl::HCaptureControl(QWidget* parent) : QWidget(parent)
{
    HalvernPanelImages::Init();
    SetUpForm();
    lengthSlider->setRange(0, 1000000000);
    // Ten ticks: by default a tick per page step, which over this range is
    // a hundred million lines to draw on every paint.
    lengthSlider->setTickInterval(100000000);
    unitBoxes = {minBox, lengthBox, maxBox};
    for (QComboBox* box : unitBoxes)
        box->installEventFilter(this);
    const QRegularExpression number(QStringLiteral("^[0-9]*\\.?[0-9]*$"));
    lengthEdit->setValidator(new QRegularExpressionValidator(number, lengthEdit));
    triggerEdit->setValidator(new QRegularExpressionValidator(number, triggerEdit));
    {
        const QSignalBlocker sliderBlocker(triggerSlider);
        const QSignalBlocker editBlocker(triggerEdit);
        triggerSlider->setValue(5);
        triggerEdit->setText(QStringLiteral("5"));
    }
    connect(&actionEmit, &HActionEmit::Action, this, &HCaptureControl::Action);
    connect(lengthEdit, &QLineEdit::textChanged, this, &HCaptureControl::updateCaptureLengthWidth);
    ApplyUnitFieldStyle();
    RefreshCaptureRange();
    updateCaptureLengthWidth();
}

HCaptureControl::~HCaptureControl() = default;

void HCaptureControl::SetUpForm()
{
    setWindowTitle(QStringLiteral("Form"));
    resize(581, 335);
    auto* outer = new QVBoxLayout(this);
    title = new QLabel(QStringLiteral("Capture Control"), this);
    title->setObjectName(QStringLiteral("captureControlTitle_label"));
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(25);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    outer->addLayout(form);
    outer->addStretch(1);

    buttonsFrame = new QFrame(this);
    buttonsFrame->setObjectName(QStringLiteral("captureButtons_frame"));
    buttonsFrame->setStyleSheet(QStringLiteral(
        "QFrame#captureButtons_frame { border: 1px solid rgba(255, 83, 31, 40%); border-radius: 2px; }"));
    auto* buttons = new QHBoxLayout(buttonsFrame);
    auto makeButton = [&](const char* name, const char* image) {
        auto* button = new QPushButton(buttonsFrame);
        button->setObjectName(QLatin1String(name));
        button->setFlat(true);
        button->setIcon(QIcon(QLatin1String(image)));
        button->setIconSize(QSize(32, 32));
        buttons->addWidget(button);
        return button;
    };
    captureWithTrigger = makeButton("captureWithTrigger_pushButton", ":/resources/images/capture/CaptureWithTrigger.png");
    captureImmediate = makeButton("captureImmediate_pushButton", ":/resources/images/capture/CaptureImmediately.png");
    captureStop = makeButton("captureStop_pushButton", ":/resources/images/capture/CaptureStop.png");
    buttons->addStretch(1);
    form->addRow(buttonsFrame);

    captureMode = new QComboBox(this);
    captureMode->setObjectName(QStringLiteral("captureMode_comboBox"));
    captureMode->addItems({QStringLiteral("Streaming"), QStringLiteral("Burst")});
    captureMode->setEnabled(false);
    form->addRow(QStringLiteral("Capture mode"), captureMode);

    nrOfCaptures = new QLineEdit(QStringLiteral("1"), this);
    nrOfCaptures->setObjectName(QStringLiteral("nrOfCaptures_lineEdit"));
    nrOfCaptures->setEnabled(false);
    form->addRow(QStringLiteral("Number of captures"), nrOfCaptures);

    auto* lengthColumn = new QVBoxLayout;
    auto* scaleRow = new QHBoxLayout;
    linear = new QRadioButton(QStringLiteral("Linear"), this);
    linear->setObjectName(QStringLiteral("captureLengthLinear_radioButton"));
    linear->setChecked(true);
    logarithmic = new QRadioButton(QStringLiteral("Logarithmic"), this);
    logarithmic->setObjectName(QStringLiteral("captureLengthLog_radioButton"));
    scaleRow->addWidget(linear);
    scaleRow->addWidget(logarithmic);
    scaleRow->addStretch(1);
    lengthColumn->addLayout(scaleRow);
    lengthSlider = new QSlider(Qt::Horizontal, this);
    lengthSlider->setObjectName(QStringLiteral("captureLength_horizontalSlider"));
    lengthSlider->setTickPosition(QSlider::TicksBelow);
    lengthColumn->addWidget(lengthSlider);
    auto makeFrame = [&](const char* name) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QLatin1String(name));
        frame->setProperty("class", QStringLiteral("unitField"));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        return frame;
    };
    auto makeBox = [&](QFrame* frame, const char* name) {
        auto* box = new QComboBox(frame);
        box->setObjectName(QLatin1String(name));
        box->addItems(unitList);
        frame->layout()->addWidget(box);
        return box;
    };
    QFrame* minFrame = makeFrame("minCaptureLength_frame");
    minLabel = new QLabel(QStringLiteral("min."), minFrame);
    minLabel->setObjectName(QStringLiteral("minCaptureLength_label"));
    minFrame->layout()->addWidget(minLabel);
    minBox = makeBox(minFrame, "minCaptureLength_comboBox");
    QFrame* lengthFrame = makeFrame("captureLength_frame");
    lengthFrame->setMinimumWidth(100);
    lengthEdit = new QLineEdit(QStringLiteral("-"), lengthFrame);
    lengthEdit->setObjectName(QStringLiteral("captureLength_lineEdit"));
    lengthEdit->setAlignment(Qt::AlignCenter);
    lengthFrame->layout()->addWidget(lengthEdit);
    lengthBox = makeBox(lengthFrame, "captureLength_comboBox");
    QFrame* maxFrame = makeFrame("maxCaptureLength_frame");
    maxLabel = new QLabel(QStringLiteral("max."), maxFrame);
    maxLabel->setObjectName(QStringLiteral("maxCaptureLength_label"));
    maxFrame->layout()->addWidget(maxLabel);
    maxBox = makeBox(maxFrame, "maxCaptureLength_comboBox");
    auto* values = new QHBoxLayout;
    values->addWidget(minFrame);
    values->addStretch(1);
    values->addWidget(lengthFrame);
    values->addStretch(1);
    values->addWidget(maxFrame);
    lengthColumn->addLayout(values);
    form->addRow(QStringLiteral("Capture length"), lengthColumn);

    auto* triggerColumn = new QVBoxLayout;
    triggerSlider = new QSlider(Qt::Horizontal, this);
    triggerSlider->setObjectName(QStringLiteral("triggerPosition_horizontalSlider"));
    triggerSlider->setRange(0, 100);
    triggerSlider->setSingleStep(5);
    triggerSlider->setTickPosition(QSlider::TicksBelow);
    triggerColumn->addWidget(triggerSlider);
    auto* triggerRow = new QHBoxLayout;
    triggerRow->addWidget(new QLabel(QStringLiteral("0%"), this), 2);
    QFrame* triggerFrame = makeFrame("triggerPosition_frame");
    triggerFrame->setMinimumWidth(100);
    triggerEdit = new QLineEdit(triggerFrame);
    triggerEdit->setObjectName(QStringLiteral("triggerPosition_lineEdit"));
    triggerEdit->setAlignment(Qt::AlignCenter);
    triggerFrame->layout()->addWidget(triggerEdit);
    triggerRow->addWidget(triggerFrame, 1);
    auto* hundred = new QLabel(QStringLiteral("100%"), this);
    hundred->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    triggerRow->addWidget(hundred, 2);
    triggerColumn->addLayout(triggerRow);
    form->addRow(QStringLiteral("Trigger position"), triggerColumn);

    QMetaObject::connectSlotsByName(this);
}

void HCaptureControl::ApplyUnitFieldStyle()
{
    setStyleSheet(QString::fromLatin1(unitFieldStyle));
}

std::unique_ptr<HCaptureTimeRange> HCaptureControl::MakeRange() const
{
    auto range = std::make_unique<HCaptureTimeRange>(capture ? capture->Sessions() : nullptr);
    range->Update();
    return range;
}

bool HCaptureControl::SessionsConnected() const
{
    // Without any session no unit has told its limits yet.
    return capture && !capture->Sessions()->Items().isEmpty() && capture->AllSessionsConnected();
}

qint64 HCaptureControl::CaptureLengthInNs() const
{
    if (lengthEdit->text() == QLatin1String("-"))
        return -1;
    return qint64(lengthEdit->text().toDouble() * UnitFactor(lengthBox->currentText()));
}

quint32 HCaptureControl::SliderToLength(quint32 lo, quint32 hi, int position, int span, bool linearScale)
{
    if (lo == 0 || hi == 0 || span <= 0)
        return 0;
    const double t = double(position) / double(span);
    const double result = linearScale ? double(hi - lo) * t + lo : lo * std::pow(double(hi) / double(lo), t);
    return quint32(qint64(result));
}

int HCaptureControl::LengthToSlider(quint32 lo, quint32 hi, quint64 value, int span, bool linearScale)
{
    value = qBound<quint64>(lo, value, hi);
    double position;
    if (linearScale)
        position = double(span) * double(value - lo) / double(hi - lo);
    else
        position = double(span) * std::log(double(value) / lo) / std::log(double(hi) / lo);
    // Equal bounds leave no room: the slider's start.
    if (std::isnan(position) || std::isinf(position))
        return 0;
    return int(position);
}

quint32 HCaptureControl::SliderToCaptureLength() const
{
    const auto range = MakeRange();
    const quint32 lo = quint32(range->ParseTime(range->MinText(true)));
    const quint32 hi = quint32(range->ParseTime(range->MaxText(true)));
    return SliderToLength(lo, hi, lengthSlider->value(), lengthSlider->maximum() - lengthSlider->minimum(),
                          linear->isChecked());
}

void HCaptureControl::CaptureLengthToSlider(quint64 value)
{
    if (!capture)
        return;
    const auto range = MakeRange();
    const quint32 lo = quint32(range->ParseTime(range->MinText(true)));
    const quint32 hi = quint32(range->ParseTime(range->MaxText(true)));
    if (lo == 0 || hi == 0)
        return;
    lengthSlider->setValue(lengthSlider->minimum() + LengthToSlider(lo, hi, value, lengthSlider->maximum() -
                                                                                        lengthSlider->minimum(),
                                                                    linear->isChecked()));
}

void HCaptureControl::on_captureLength_horizontalSlider_valueChanged(int)
{
    if (lengthEdit->text() == QLatin1String("-"))
        return;
    const auto range = MakeRange();
    double x = SliderToCaptureLength() / 1000.0;
    const QString unit = lengthBox->currentText();
    range->FromRangeUnit(unit, x);
    const QString text = x < 1 || x > 1000000 ? QString::number(x, 'g', 3) : HCaptureTimeRange::FormatValue(x, true);
    lengthEdit->setText(text);
    if (captureCfg)
        captureCfg->SetLength(text + unit);
}

void HCaptureControl::ScaleChanged()
{
    const auto range = MakeRange();
    double x = lengthEdit->text() == QLatin1String("-") ? 0 : lengthEdit->text().toDouble();
    range->ToRangeUnit(lengthBox->currentText(), x);
    // The slider takes the length's place on the new scale; the length
    // itself stays as it is (the slider's steps would round it).
    const QSignalBlocker blocker(lengthSlider);
    CaptureLengthToSlider(quint64(qint64(x * 1000)));
}

void HCaptureControl::on_captureLengthLinear_radioButton_toggled(bool checked)
{
    ScaleChanged();
    if (captureCfg)
        captureCfg->SetScale(checked ? HCaptureCfg::Linear : HCaptureCfg::Log);
}

void HCaptureControl::on_captureLength_lineEdit_editingFinished()
{
    const auto range = MakeRange();
    QString text = lengthEdit->text() + lengthBox->currentText();
    if (range->InRange(text)) {
        range->ConvertToUnit(text);
        {
            const QSignalBlocker blocker(lengthSlider);
            CaptureLengthToSlider(range->ParseTime(text));
        }
        if (captureCfg)
            captureCfg->SetLength(text);
    } else if (captureCfg) {
        QString number = captureCfg->LengthText();
        QString unit;
        SplitTimeUnit(number, unit);
        lengthEdit->setText(number);
        lengthBox->setCurrentIndex(qMax(0, lengthBox->findText(unit)));
    }
    lengthEdit->clearFocus();
}

void HCaptureControl::UnitChanged(QComboBox* box)
{
    const QString newUnit = box->currentText();
    auto range = MakeRange();
    range->SetUnit(newUnit);
    for (int field = 0; field < 3; ++field) {
        QComboBox* own = unitBoxes.at(field);
        if (!synced && own != box)
            continue;
        const QString number = field == 0 ? minLabel->text() : field == 1 ? lengthEdit->text() : maxLabel->text();
        bool isNumber = false;
        number.toDouble(&isNumber);
        // "min.", "-" and "max." stand for no range: they stay as they are.
        if (isNumber) {
            QString text = number + unitTexts[field];
            range->ConvertToUnit(text);
            QString unit;
            SplitTimeUnit(text, unit);
            if (field == 0)
                minLabel->setText(text);
            else if (field == 1)
                lengthEdit->setText(text);
            else
                maxLabel->setText(text);
        }
        SetBoxUnit(own, newUnit);
        unitTexts[field] = newUnit;
    }
}

void HCaptureControl::on_minCaptureLength_comboBox_currentIndexChanged(int)
{
    UnitChanged(minBox);
}

void HCaptureControl::on_captureLength_comboBox_currentIndexChanged(int)
{
    UnitChanged(lengthBox);
}

void HCaptureControl::on_maxCaptureLength_comboBox_currentIndexChanged(int)
{
    UnitChanged(maxBox);
}

bool HCaptureControl::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QComboBox*>(watched);
    if (box && unitBoxes.contains(box) && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        syncBox = box;
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("syncTimeUnits_menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* entry = menu->addAction(QStringLiteral("Sync Time Units"));
        entry->setCheckable(true);
        entry->setChecked(synced);
        connect(entry, &QAction::triggered, this, &HCaptureControl::SetSynced);
        menu->popup(static_cast<QMouseEvent*>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HCaptureControl::SetSynced(bool on)
{
    synced = on;
    UnitChanged(syncBox ? syncBox : lengthBox);
    for (QComboBox* box : unitBoxes) {
        box->setProperty("synced", on);
        box->style()->unpolish(box);
        box->style()->polish(box);
    }
}

void HCaptureControl::RefreshCaptureRange()
{
    if (SessionsConnected()) {
        const auto range = MakeRange();
        const QString unit = range->Unit();
        minLabel->setText(range->MinText(false));
        SetBoxUnit(minBox, unit);
        maxLabel->setText(range->MaxText(false));
        SetBoxUnit(maxBox, unit);
        unitTexts[0] = unit;
        unitTexts[2] = unit;
        const QString stored = captureCfg ? captureCfg->LengthText() : QString();
        const bool inRange = range->InRange(stored);
        QString shown = inRange ? stored : range->DefaultText(true);
        if (inRange || lengthEdit->text() == QLatin1String("-")) {
            QString number = shown;
            QString shownUnit;
            SplitTimeUnit(number, shownUnit);
            lengthEdit->setText(number);
            SetBoxUnit(lengthBox, shownUnit);
            unitTexts[1] = shownUnit;
        }
        // The slider counts in the range's unit, whatever unit the length
        // is stored in. A stored length is kept as it stands: placing the
        // slider must not write its rounded value back.
        range->ConvertToUnit(shown);
        QSignalBlocker blocker(lengthSlider);
        if (!inRange)
            blocker.unblock();
        CaptureLengthToSlider(range->ParseTime(shown));
        return;
    }
    minLabel->setText(QStringLiteral("min."));
    lengthEdit->setText(QStringLiteral("-"));
    maxLabel->setText(QStringLiteral("max."));
    {
        const QSignalBlocker blocker(lengthSlider);
        CaptureLengthToSlider(0);
    }
    for (int field = 0; field < 3; ++field) {
        SetBoxUnit(unitBoxes.at(field), unitList.first());
        unitTexts[field] = unitBoxes.at(field)->currentText();
    }
}

void HCaptureControl::LoadFromCfg()
{
    if (!captureCfg)
        return;
    captureMode->setCurrentIndex(captureCfg->CaptureMode());
    nrOfCaptures->setText(QString::number(captureCfg->NrOfCaptures()));
    if (captureCfg->Scale() == HCaptureCfg::Linear)
        linear->setChecked(true);
    else if (captureCfg->Scale() == HCaptureCfg::Log)
        logarithmic->setChecked(true);
    triggerSlider->setValue(captureCfg->TriggerPosition());
    triggerEdit->setText(QString::number(captureCfg->TriggerPosition()));
}

void HCaptureControl::on_captureWithTrigger_pushButton_clicked()
{
    StartCaptureChecked(false);
}

void HCaptureControl::on_captureImmediate_pushButton_clicked()
{
    StartCaptureChecked(true);
}

void HCaptureControl::StartCaptureChecked(bool immediate)
{
    const qint64 captures = nrOfCaptures->text().toLongLong();
    const qint64 lengthInNs = CaptureLengthInNs();
    const quint8 position = quint8(triggerSlider->value());
    HCapture* target = capture;
    QThreadPool::globalInstance()->start([this, target, captures, lengthInNs, immediate, position] {
        ZarRes res;
        HalvernCfg* project = target ? target->Project() : nullptr;
        if (!project || project->SelectedSignals().Items().isEmpty())
            res.AddEntry(ErrNoSignals, QStringLiteral("The capture can't be started because no signals are selected."),
                         4);
        auto* save = new HAHalvernProject;
        save->save = true;
        actionEmit.EmitAction(save, true);
        if (!res.HasError() && target)
            res.AddMessages(target->StartCapture(captures, lengthInNs, immediate, position));
        if (res.HasError()) {
            Q_EMIT Log(res.MessagesText(false), ZarLog::CriticalError, false);
            Q_EMIT Log(QStringLiteral("Failed to start the capture."), ZarLog::CriticalError, true);
        }
        Q_EMIT StartFinished();
    });
}

void HCaptureControl::on_captureStop_pushButton_clicked()
{
    if (!capture)
        return;
    ZarRes res = capture->StopCapture();
    if (res.HasError()) {
        Q_EMIT Log(res.MessagesText(false), ZarLog::CriticalError, false);
        Q_EMIT Log(QStringLiteral("Failed to stop the capture."), ZarLog::CriticalError, false);
    }
}

void HCaptureControl::on_triggerPosition_horizontalSlider_valueChanged(int value)
{
    if (value <= 4) {
        triggerSlider->setValue(5);
        return;
    }
    if (value >= 96) {
        triggerSlider->setValue(95);
        return;
    }
    if (captureCfg)
        captureCfg->SetTriggerPosition(quint8(value));
    triggerEdit->setText(QString::number(captureCfg ? captureCfg->TriggerPosition() : value));
}

void HCaptureControl::on_triggerPosition_lineEdit_editingFinished()
{
    bool ok = false;
    const uint number = triggerEdit->text().toUInt(&ok);
    if (!ok) {
        triggerEdit->setText(QString::number(captureCfg ? captureCfg->TriggerPosition() : triggerSlider->value()));
        return;
    }
    const int position = number <= 4 ? 5 : number < 96 ? int(number) : 95;
    {
        const QSignalBlocker blocker(triggerSlider);
        triggerSlider->setValue(position);
    }
    if (number < 5 || number >= 96) {
        const QSignalBlocker blocker(triggerEdit);
        triggerEdit->setText(QString::number(position));
    }
    if (captureCfg)
        captureCfg->SetTriggerPosition(quint8(position));
    triggerEdit->clearFocus();
}

void HCaptureControl::updateCaptureLengthWidth()
{
    const int advance =
        lengthEdit->fontMetrics().horizontalAdvance(QStringLiteral("  ") + lengthEdit->text() + QStringLiteral("  "));
    lengthEdit->setFixedWidth(advance >= 65 ? advance + 10 : 75);
}
