// The viewer's persisted preferences (organisation "ZARNITH Labs",
// application "Syrinth v2"): display colours and their preset, font, wave
// height and spacing, the last database, the shortcut set, and the last
// choices of the all-signals browser, the bus creation and the exports.
//
// The host creates one and hands it to each of its viewers, so that they
// share it; nothing here is process-wide. Every getter and setter takes one
// recursive mutex: painting threads and the action worker read while the
// GUI thread writes. Setters write the store at once; nothing waits for exit.
//
// Every colour that is painted passes through the active preset:
// BackgroundColor, TextColor, WaveColor and PresetColor.
#pragma once

#include <QColor>
#include <QFont>
#include <QRecursiveMutex>
#include <QSettings>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The defaults that rows carry once they are made: a change of one of them
// is applied to the rows that still carry the old value.
struct DefaultWaveSettings
{
    qint32 height = 18;
    qint32 spacing = 4;
    QColor color;

    bool operator==(const DefaultWaveSettings& other) const
    {
        return height == other.height && spacing == other.spacing && color == other.color;
    }
    bool operator!=(const DefaultWaveSettings& other) const { return !(*this == other); }
};

class SyrinthPersistentSettings : public QSettings
{
    Q_OBJECT
public:
    enum Preset : qint32 {
        CustomColors = 0,
        PrinterFriendly = 1,       // white background, white texts and waves become black
        PrinterFriendlyBlack = 2,  // white background, everything black
    };

    // The user's store of the viewer.
    explicit SyrinthPersistentSettings(QObject* parent = nullptr);
    // A store in an INI file of its own.
    explicit SyrinthPersistentSettings(const QString& iniFile, QObject* parent = nullptr);

    // Reads every cached value from the store again; absent keys give the
    // defaults, a colour text that names no colour gives an invalid colour.
    void Read();

    QString SdfFile() const;
    QString ShortcutSetName() const;
    qint32 ColorPreset() const;
    QColor CustomBackgroundColor() const;
    QColor DefaultWaveColor() const;
    qint32 DefaultWaveHeight() const;
    qint32 WaveSpacing() const;
    // The spacing split above and below a wave: half rounded up, and half
    // rounded down.
    qint32 WaveMargin() const;
    qint32 WaveMarginLow() const;
    QFont Font() const;
    QString ExportRangeType() const;
    QString ExportRange() const;
    QString ExportSignals() const;
    QString ExportFileName() const;
    QString ExportFileFormat() const;
    QString ExportRadix() const;
    // Read from the store on each call.
    QString AllSignalsNameFilter() const;
    bool AllSignalsShortNames() const;
    qint32 AllSignalsViewType() const;
    qint32 BusSignalOrder() const;
    bool BusSignalOrderShowDialog() const;
    QString ExportImportFileName() const;
    bool ExportImportGlobal() const;
    bool ExportImportShortcuts() const;
    bool ExportImportWaveCfg() const;

    void SetSdfFile(const QString& value);
    void SetShortcutSetName(const QString& value);
    void SetColorPreset(qint32 value);
    void SetBackgroundColor(const QColor& value);
    void SetDefaultWaveColor(const QColor& value);
    void SetDefaultWaveHeight(qint32 value);
    void SetWaveSpacing(qint32 value);
    void SetFont(const QFont& value);
    void SetExportRangeType(const QString& value);
    void SetExportRange(const QString& value);
    void SetExportSignals(const QString& value);
    void SetExportFileName(const QString& value);
    void SetExportFileFormat(const QString& value);
    void SetExportRadix(const QString& value);
    void SetAllSignalsNameFilter(const QString& value);
    void SetAllSignalsShortNames(bool value);
    void SetAllSignalsViewType(qint32 value);
    void SetBusSignalOrder(qint32 value);
    void SetBusSignalOrderShowDialog(bool value);
    void SetExportImportFileName(const QString& value);
    void SetExportImportGlobal(bool value);
    void SetExportImportShortcuts(bool value);
    void SetExportImportWaveCfg(bool value);

    // Default wave height, wave spacing and default wave colour, read together.
    DefaultWaveSettings WaveDefaults() const;

    // Every key of the store with its value, in the store's key order (the
    // settings bundle carries them).
    QList<QPair<QString, QVariant>> AllValues() const;
    // Writes one key at once; the cached values change with the next Read.
    void StoreValue(const QString& key, const QVariant& value);
    // Clears the whole store but keeps the open database's path in
    // "Files/Sdf file", then reads the defaults.
    void Reset(const QString& sdfFile);

    // The colours of the active preset.
    QColor BackgroundColor() const;
    QColor TextColor(const QColor& color) const;
    QColor WaveColor(const QColor& color) const;
    // Markers and capture rulers.
    QColor PresetColor(const QColor& color) const;

    // The font when the store names none.
    static QFont DefaultFont();

private:
    template <typename T>
    T Cached(const T& member) const;
    template <typename T>
    void SetCached(T& member, const QString& key, const T& newValue);
    QVariant Stored(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void Store(const QString& key, const QVariant& value);
    void SetSpacing(qint32 value);

    mutable QRecursiveMutex mutex;
    QString sdfFile;
    QString shortcutSetName;
    qint32 colorPreset = CustomColors;
    QColor backgroundColor;
    QColor defaultWaveColor;
    qint32 defaultWaveHeight = 18;
    qint32 waveSpacing = 4;
    qint32 waveMargin = 2;
    qint32 waveMarginLow = 2;
    QFont font;
    QString exportRangeType;
    QString exportRange;
    QString exportSignals;
    QString exportFileName;
    QString exportFileFormat;
    QString exportRadix;
};
