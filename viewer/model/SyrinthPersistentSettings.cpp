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

template <typename T>
T SyrinthPersistentSettings::Cached(const T& member) const
{
    QMutexLocker lock(&mutex);
    return member;
}

template <typename T>
void SyrinthPersistentSettings::SetCached(T& member, const QString& key, const T& newValue)
{
    QMutexLocker lock(&mutex);
    member = newValue;
    setValue(key, newValue);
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
    return Cached(sdfFile);
}

QString SyrinthPersistentSettings::ShortcutSetName() const
{
    return Cached(shortcutSetName);
}

qint32 SyrinthPersistentSettings::ColorPreset() const
{
    return Cached(colorPreset);
}

QColor SyrinthPersistentSettings::CustomBackgroundColor() const
{
    return Cached(backgroundColor);
}

QColor SyrinthPersistentSettings::DefaultWaveColor() const
{
    return Cached(defaultWaveColor);
}

qint32 SyrinthPersistentSettings::DefaultWaveHeight() const
{
    return Cached(defaultWaveHeight);
}

qint32 SyrinthPersistentSettings::WaveSpacing() const
{
    return Cached(waveSpacing);
}

qint32 SyrinthPersistentSettings::WaveMargin() const
{
    return Cached(waveMargin);
}

qint32 SyrinthPersistentSettings::WaveMarginLow() const
{
    return Cached(waveMarginLow);
}

QFont SyrinthPersistentSettings::Font() const
{
    return Cached(font);
}

QString SyrinthPersistentSettings::ExportRangeType() const
{
    return Cached(exportRangeType);
}

QString SyrinthPersistentSettings::ExportRange() const
{
    return Cached(exportRange);
}

QString SyrinthPersistentSettings::ExportSignals() const
{
    return Cached(exportSignals);
}

QString SyrinthPersistentSettings::ExportFileName() const
{
    return Cached(exportFileName);
}

QString SyrinthPersistentSettings::ExportFileFormat() const
{
    return Cached(exportFileFormat);
}

QString SyrinthPersistentSettings::ExportRadix() const
{
    return Cached(exportRadix);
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
    SetCached(sdfFile, KeySdfFile, newValue);
}

void SyrinthPersistentSettings::SetShortcutSetName(const QString& newValue)
{
    SetCached(shortcutSetName, KeyShortcuts, newValue);
}

void SyrinthPersistentSettings::SetColorPreset(qint32 newValue)
{
    SetCached(colorPreset, KeyColorPreset, newValue);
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
    SetCached(defaultWaveHeight, KeyDefaultWaveHeight, newValue);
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
    SetCached(exportRangeType, KeyExportRangeType, newValue);
}

void SyrinthPersistentSettings::SetExportRange(const QString& newValue)
{
    SetCached(exportRange, KeyExportRange, newValue);
}

void SyrinthPersistentSettings::SetExportSignals(const QString& newValue)
{
    SetCached(exportSignals, KeyExportSignals, newValue);
}

void SyrinthPersistentSettings::SetExportFileName(const QString& newValue)
{
    SetCached(exportFileName, KeyExportFileName, newValue);
}

void SyrinthPersistentSettings::SetExportFileFormat(const QString& newValue)
{
    SetCached(exportFileFormat, KeyExportFileFormat, newValue);
}

void SyrinthPersistentSettings::SetExportRadix(const QString& newValue)
{
    SetCached(exportRadix, KeyExportRadix, newValue);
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

DefaultWaveSettings SyrinthPersistentSettings::WaveDefaults() const
{
    QMutexLocker lock(&mutex);
    DefaultWaveSettings defaults;
    defaults.height = defaultWaveHeight;
    defaults.spacing = waveSpacing;
    defaults.color = defaultWaveColor;
    return defaults;
}

QList<QPair<QString, QVariant>> SyrinthPersistentSettings::AllValues() const
{
    QMutexLocker lock(&mutex);
    QList<QPair<QString, QVariant>> values;
    for (const QString& key : allKeys())
        values.append(qMakePair(key, value(key)));
    return values;
}

void SyrinthPersistentSettings::StoreValue(const QString& key, const QVariant& newValue)
{
    Store(key, newValue);
}

void SyrinthPersistentSettings::Reset(const QString& openSdfFile)
{
    QMutexLocker lock(&mutex);
    clear();
    setValue(KeySdfFile, openSdfFile);
    Read();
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
