// The widgets of the link configuration page, built in code with the object
// names that its slots are connected by. Everything is owned by the page.
#pragma once

#include <array>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QString;
class QStringList;
class QWidget;

// Replaces the items without running the combo box's change handling.
void FillComboItems(QComboBox* combo, const QStringList& items);
// Selects the item of exactly that text (letter case counts), running the
// change handling; false when there is none.
bool SelectComboItem(QComboBox* combo, const QString& text);

// The four lane rows of one link direction.
struct CiLinkLaneRows
{
    std::array<QLabel*, 4> labels{};
    std::array<QLineEdit*, 4> pins{};
    std::array<QCheckBox*, 4> enables{};
    std::array<QComboBox*, 4> swings{};
};

struct CiLinkCfgForm
{
    // Builds the form into the page and connects the page's slots by name.
    void Build(QWidget* page);

    QScrollArea* scrollArea = nullptr;
    QWidget* scrollContents = nullptr;

    // FPGA type
    QGroupBox* fpgaTypeGroup = nullptr;
    QComboBox* family = nullptr;
    QComboBox* package = nullptr;
    QComboBox* speedGrade = nullptr;
    QComboBox* part = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* autoDetect = nullptr;

    // Connector (kept hidden)
    QGroupBox* connectorGroup = nullptr;
    QComboBox* connector = nullptr;

    // Upstream link
    QGroupBox* upstreamGroup = nullptr;
    QGridLayout* upstreamGrid = nullptr;
    QComboBox* upstreamBank = nullptr;
    QLineEdit* upstreamType = nullptr;
    QLabel* upstreamSwingLabel = nullptr;
    CiLinkLaneRows upstreamLanes;
    QLabel* vioLabel = nullptr;
    QComboBox* vio = nullptr;

    // Downstream link
    QGroupBox* downstreamGroup = nullptr;
    QWidget* linkTypeRow = nullptr;
    QRadioButton* useI2c = nullptr;
    QRadioButton* useTransceiver = nullptr;
    QStackedWidget* downstreamStack = nullptr;
    QWidget* i2cPage = nullptr;
    QWidget* transceiverPage = nullptr;
    QComboBox* sclPin = nullptr;
    QComboBox* sclIoStandard = nullptr;
    QComboBox* sdaPin = nullptr;
    QComboBox* sdaIoStandard = nullptr;
    QLabel* ioVoltageWarning = nullptr;
    QGridLayout* downstreamGrid = nullptr;
    QLineEdit* downstreamBank = nullptr;
    QLineEdit* downstreamType = nullptr;
    QLabel* downstreamSwingLabel = nullptr;
    CiLinkLaneRows downstreamLanes;

    // Reference clock
    QGroupBox* refClockGroup = nullptr;
    QComboBox* refClockBank = nullptr;
    std::array<QLabel*, 2> refClockLabels{};
    std::array<QLineEdit*, 2> refClockPins{};
    std::array<QCheckBox*, 2> refClockInputs{};
    QComboBox* frequency = nullptr;
    QLabel* frequencyRange = nullptr;
    QComboBox* lineRate = nullptr;
    QLineEdit* linkRate = nullptr;
    QComboBox* pllType = nullptr;
    QLabel* pllTypeUsed = nullptr;

    // Downstream link rate
    QGroupBox* downstreamRateGroup = nullptr;
    QLabel* divisionLabel = nullptr;
    QComboBox* division = nullptr;
    QLineEdit* downstreamLineRate = nullptr;
    QComboBox* equalization = nullptr;
};
