#include "SyrinthPersistentSettings.h"

namespace {

const QString KeySdfFile = QStringLiteral("Files/Sdf file");
const QString KeyShortcuts = QStringLiteral("Keymap/Shortcuts");
const QString KeyColorPreset = QStringLiteral("Color/Preset");
const QString KeyBackground = QStringLiteral("Custom/BackGround");
const QString KeyDefaultWaveColor = QStringLiteral("Custom/Default Wave Color");
const QString KeyDefaultWaveHeight = QStringLiteral("Custom/Default Wave Height");
const QString KeyWaveSpacing = QStringLiteral("Custom/Wave Spacing");
const QString KeyFont = QStringLiteral("Font/Font");
const QString KeyExportRangeType = QStringLiteral("Export/Range Type");
const QString KeyExportRange = QStringLiteral("Export/Range");
const QString KeyExportSignals = QStringLiteral("Export/Signals");
const QString KeyExportFileName = QStringLiteral("Export/File Name");
const QString KeyExportFileFormat = QStringLiteral("Export/File Format");
const QString KeyExportRadix = QStringLiteral("Export/Radix");
const QString KeyAllSignalsNameFilter = QStringLiteral("All Signals/Name Filter");
const QString KeyAllSignalsShortNames = QStringLiteral("All Signals/Short Names");
const QString KeyAllSignalsViewType = QStringLiteral("All Signals/View Type");
const QString KeyBusSignalOrder = QStringLiteral("Bus/SignalOrder");
const QString KeyBusSignalOrderShowDialog = QStringLiteral("Bus/SignalOrderShowDialog");
const QString KeyExportImportFileName = QStringLiteral("ExportImport/FileName");
const QString KeyExportImportGlobal = QStringLiteral("ExportImport/Global");
const QString KeyExportImportShortcuts = QStringLiteral("ExportImport/Shortcuts");
const QString KeyExportImportWaveCfg = QStringLiteral("ExportImport/WaveCfg");

// A stored colour text through QColor's name parsing: a text that names no
// colour gives an invalid colour, not the default.
QColor StoredColor(const QVariant& stored, const QColor& defaultColor)
{
    if (!stored.isValid())
        return defaultColor;
    QColor color;
    color.setNamedColor(stored.toString());
    return color;
}

}  // namespace

SyrinthPersistentSettings::SyrinthPersistentSettings(QObject* parent)
    : QSettings(QStringLiteral("ZARNITH Labs"), QStringLiteral("Syrinth v2"), parent)
{
    Read();
}

SyrinthPersistentSettings::SyrinthPersistentSettings(const QString& iniFile, QObject* parent)
    : QSettings(iniFile, QSettings::IniFormat, parent)
{
    Read();
}

QFont SyrinthPersistentSettings::DefaultFont()
{
    QFont defaultFont(QStringLiteral("Arial"), 10);
    defaultFont.setStyleStrategy(QFont::NoAntialias);
    return defaultFont;
}

void SyrinthPersistentSettings::Read()
{
    QMutexLocker lock(&mutex);
    sdfFile = value(KeySdfFile).toString();
    shortcutSetName = value(KeyShortcuts).toString();
    colorPreset = value(KeyColorPreset, 0).toInt();
    backgroundColor = StoredColor(value(KeyBackground), QColor(Qt::black));
    defaultWaveColor = StoredColor(value(KeyDefaultWaveColor), QColor(Qt::green));
    defaultWaveHeight = value(KeyDefaultWaveHeight, 18).toInt();
    SetSpacing(value(KeyWaveSpacing, 4).toInt());
    font = DefaultFont();
    const QVariant storedFont = value(KeyFont);
    if (storedFont.isValid())
        font.fromString(storedFont.toString());
    exportRangeType = value(KeyExportRangeType).toString();
    exportRange = value(KeyExportRange).toString();
    exportSignals = value(KeyExportSignals).toString();
    exportFileName = value(KeyExportFileName).toString();
    exportFileFormat = value(KeyExportFileFormat).toString();
    exportRadix = value(KeyExportRadix).toString();
}

void SyrinthPersistentSettings::SetSpacing(qint32 spacing)
{
    waveSpacing = spacing;
    waveMarginLow = spacing / 2;
    waveMargin = spacing - waveMarginLow;
}

QVariant SyrinthPersistentSettings::Stored(const QString& key, const QVariant& defaultValue) const
{
    QMutexLocker lock(&mutex);
    return value(key, defaultValue);
}

void SyrinthPersistentSettings::Store(const QString& key, const QVariant& newValue)
{
    QMutexLocker lock(&mutex);
    setValue(key, newValue);
}

QString SyrinthPersistentSettings::SdfFile() const
{
    QMutexLocker lock(&mutex);
    return sdfFile;
}

QString SyrinthPersistentSettings::ShortcutSetName() const
{
    QMutexLocker lock(&mutex);
    return shortcutSetName;
}

qint32 SyrinthPersistentSettings::ColorPreset() const
{
    QMutexLocker lock(&mutex);
    return colorPreset;
}

QColor SyrinthPersistentSettings::CustomBackgroundColor() const
{
    QMutexLocker lock(&mutex);
    return backgroundColor;
}

QColor SyrinthPersistentSettings::DefaultWaveColor() const
{
    QMutexLocker lock(&mutex);
    return defaultWaveColor;
}

qint32 SyrinthPersistentSettings::DefaultWaveHeight() const
{
    QMutexLocker lock(&mutex);
    return defaultWaveHeight;
}

qint32 SyrinthPersistentSettings::WaveSpacing() const
{
    QMutexLocker lock(&mutex);
    return waveSpacing;
}

qint32 SyrinthPersistentSettings::WaveMargin() const
{
    QMutexLocker lock(&mutex);
    return waveMargin;
}

qint32 SyrinthPersistentSettings::WaveMarginLow() const
{
    QMutexLocker lock(&mutex);
    return waveMarginLow;
}

QFont SyrinthPersistentSettings::Font() const
{
    QMutexLocker lock(&mutex);
    return font;
}

QString SyrinthPersistentSettings::ExportRangeType() const
{
    QMutexLocker lock(&mutex);
    return exportRangeType;
}

QString SyrinthPersistentSettings::ExportRange() const
{
    QMutexLocker lock(&mutex);
    return exportRange;
}

QString SyrinthPersistentSettings::ExportSignals() const
{
    QMutexLocker lock(&mutex);
    return exportSignals;
}

QString SyrinthPersistentSettings::ExportFileName() const
{
    QMutexLocker lock(&mutex);
    return exportFileName;
}

QString SyrinthPersistentSettings::ExportFileFormat() const
{
    QMutexLocker lock(&mutex);
    return exportFileFormat;
}

QString SyrinthPersistentSettings::ExportRadix() const
{
    QMutexLocker lock(&mutex);
    return exportRadix;
}

QString SyrinthPersistentSettings::AllSignalsNameFilter() const
{
    return Stored(KeyAllSignalsNameFilter).toString();
}

bool SyrinthPersistentSettings::AllSignalsShortNames() const
{
    return Stored(KeyAllSignalsShortNames).toString() == QLatin1String("true");
}

qint32 SyrinthPersistentSettings::AllSignalsViewType() const
{
    return Stored(KeyAllSignalsViewType, 0).toInt();
}

qint32 SyrinthPersistentSettings::BusSignalOrder() const
{
    return Stored(KeyBusSignalOrder, 0).toInt();
}

bool SyrinthPersistentSettings::BusSignalOrderShowDialog() const
{
    return Stored(KeyBusSignalOrderShowDialog, true).toBool();
}

QString SyrinthPersistentSettings::ExportImportFileName() const
{
    return Stored(KeyExportImportFileName).toString();
}

bool SyrinthPersistentSettings::ExportImportGlobal() const
{
    return Stored(KeyExportImportGlobal, true).toBool();
}

bool SyrinthPersistentSettings::ExportImportShortcuts() const
{
    return Stored(KeyExportImportShortcuts, true).toBool();
}

bool SyrinthPersistentSettings::ExportImportWaveCfg() const
{
    return Stored(KeyExportImportWaveCfg, true).toBool();
}

void SyrinthPersistentSettings::SetSdfFile(const QString& newValue)
{
    QMutexLocker lock(&mutex);
    sdfFile = newValue;
    setValue(KeySdfFile, newValue);
}

void SyrinthPersistentSettings::SetShortcutSetName(const QString& newValue)
{
    QMutexLocker lock(&mutex);
    shortcutSetName = newValue;
    setValue(KeyShortcuts, newValue);
}

void SyrinthPersistentSettings::SetColorPreset(qint32 newValue)
{
    QMutexLocker lock(&mutex);
    colorPreset = newValue;
    setValue(KeyColorPreset, newValue);
}

void SyrinthPersistentSettings::SetBackgroundColor(const QColor& newValue)
{
    QMutexLocker lock(&mutex);
    backgroundColor = newValue;
    setValue(KeyBackground, newValue.name());
}

void SyrinthPersistentSettings::SetDefaultWaveColor(const QColor& newValue)
{
    QMutexLocker lock(&mutex);
    defaultWaveColor = newValue;
    setValue(KeyDefaultWaveColor, newValue.name());
}

void SyrinthPersistentSettings::SetDefaultWaveHeight(qint32 newValue)
{
    QMutexLocker lock(&mutex);
    defaultWaveHeight = newValue;
    setValue(KeyDefaultWaveHeight, newValue);
}

void SyrinthPersistentSettings::SetWaveSpacing(qint32 newValue)
{
    QMutexLocker lock(&mutex);
    SetSpacing(newValue);
    setValue(KeyWaveSpacing, newValue);
}

void SyrinthPersistentSettings::SetFont(const QFont& newValue)
{
    QMutexLocker lock(&mutex);
    font = newValue;
    setValue(KeyFont, newValue.toString());
}

void SyrinthPersistentSettings::SetExportRangeType(const QString& newValue)
{
    QMutexLocker lock(&mutex);
    exportRangeType = newValue;
    setValue(KeyExportRangeType, newValue);
}

void SyrinthPersistentSettings::SetExportRange(const QString& newValue)
{
    QMutexLocker lock(&mutex);
    exportRange = newValue;
    setValue(KeyExportRange, newValue);
}

void SyrinthPersistentSettings::SetExportSignals(const QString& newValue)
{
    QMutexLocker lock(&mutex);
    exportSignals = newValue;
    setValue(KeyExportSignals, newValue);
}

void SyrinthPersistentSettings::SetExportFileName(const QString& newValue)
{
    QMutexLocker lock(&mutex);
    exportFileName = newValue;
    setValue(KeyExportFileName, newValue);
}

void SyrinthPersistentSettings::SetExportFileFormat(const QString& newValue)
{
    QMutexLocker lock(&mutex);
    exportFileFormat = newValue;
    setValue(KeyExportFileFormat, newValue);
}

void SyrinthPersistentSettings::SetExportRadix(const QString& newValue)
{
    QMutexLocker lock(&mutex);
    exportRadix = newValue;
    setValue(KeyExportRadix, newValue);
}

void SyrinthPersistentSettings::SetAllSignalsNameFilter(const QString& newValue)
{
    Store(KeyAllSignalsNameFilter, newValue);
}

void SyrinthPersistentSettings::SetAllSignalsShortNames(bool newValue)
{
    Store(KeyAllSignalsShortNames, newValue);
}

void SyrinthPersistentSettings::SetAllSignalsViewType(qint32 newValue)
{
    Store(KeyAllSignalsViewType, newValue);
}

void SyrinthPersistentSettings::SetBusSignalOrder(qint32 newValue)
{
    Store(KeyBusSignalOrder, newValue);
}

void SyrinthPersistentSettings::SetBusSignalOrderShowDialog(bool newValue)
{
    Store(KeyBusSignalOrderShowDialog, newValue);
}

void SyrinthPersistentSettings::SetExportImportFileName(const QString& newValue)
{
    Store(KeyExportImportFileName, newValue);
}

void SyrinthPersistentSettings::SetExportImportGlobal(bool newValue)
{
    Store(KeyExportImportGlobal, newValue);
}

void SyrinthPersistentSettings::SetExportImportShortcuts(bool newValue)
{
    Store(KeyExportImportShortcuts, newValue);
}

void SyrinthPersistentSettings::SetExportImportWaveCfg(bool newValue)
{
    Store(KeyExportImportWaveCfg, newValue);
}

QColor SyrinthPersistentSettings::BackgroundColor() const
{
    QMutexLocker lock(&mutex);
    if (colorPreset == PrinterFriendly || colorPreset == PrinterFriendlyBlack)
        return QColor(Qt::white);
    return backgroundColor;
}

QColor SyrinthPersistentSettings::TextColor(const QColor& color) const
{
    QMutexLocker lock(&mutex);
    switch (colorPreset) {
    case PrinterFriendly:
        return color == QColor(Qt::white) ? QColor(Qt::black) : color;
    case PrinterFriendlyBlack:
        return QColor(Qt::black);
    default:
        return color;
    }
}

QColor SyrinthPersistentSettings::WaveColor(const QColor& color) const
{
    // Waves follow the same rule as texts.
    return TextColor(color);
}

QColor SyrinthPersistentSettings::PresetColor(const QColor& color) const
{
    QMutexLocker lock(&mutex);
    return colorPreset == PrinterFriendlyBlack ? QColor(Qt::black) : color;
}
