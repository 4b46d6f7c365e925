// The firmware update settings of one USB probe model: for the golden
// image, the application image and the parameters, whether each takes part
// in an update, its file and its update flags; for the two FPGA images also
// the FPGA revision and build in hexadecimal. The firmware package check
// fills one page per probe model and reads the values back; the page only
// stores, shows and returns them, and lets the user pick image files.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRegularExpressionValidator;

class DeviceConfiguration : public QWidget
{
    Q_OBJECT
public:
    // Given the dialog's title, filter and starting file: the chosen file,
    // or an empty text when the user cancels.
    using FileChooser = std::function<QString(const QString& title, const QString& filter, const QString& start)>;

    explicit DeviceConfiguration(const QString& probeName, QWidget* parent = nullptr);
    ~DeviceConfiguration() override;

    QString ProbeName() const { return probeName; }

    void SetGoldenImageEnabled(bool enabled);
    void SetGoldenFpgaRevision(unsigned int revision);
    void SetGoldenFpgaBuild(unsigned int build);
    void SetGoldenImageFile(const QString& file);
    void SetGoldenAllowDowngrade(bool allow);
    void SetGoldenForceUpdate(bool force);
    void SetGoldenEraseOnly(bool eraseOnly);
    void SetApplicationImageEnabled(bool enabled);
    void SetApplicationFpgaRevision(unsigned int revision);
    void SetApplicationFpgaBuild(unsigned int build);
    void SetApplicationImageFile(const QString& file);
    void SetApplicationAllowDowngrade(bool allow);
    void SetApplicationForceUpdate(bool force);
    void SetApplicationEraseOnly(bool eraseOnly);
    void SetParametersImageEnabled(bool enabled);
    void SetParametersImageFile(const QString& file);
    void SetParametersEraseOnly(bool eraseOnly);

    bool GoldenImageEnabled() const;
    unsigned int GoldenFpgaRevision() const;
    unsigned int GoldenFpgaBuild() const;
    QString GoldenImageFile() const;
    bool GoldenAllowDowngrade() const;
    bool GoldenForceUpdate() const;
    bool ApplicationImageEnabled() const;
    unsigned int ApplicationFpgaRevision() const;
    unsigned int ApplicationFpgaBuild() const;
    QString ApplicationImageFile() const;
    bool ApplicationAllowDowngrade() const;
    bool ApplicationForceUpdate() const;

    // Replaces the file dialog of the "..." buttons (for tests).
    void SetFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }

private Q_SLOTS:
    void on_goldenImageFile_pushButton_clicked();
    void on_applicationImageFile_pushButton_clicked();
    void on_parametersImageFile_pushButton_clicked();

private:
    struct ImageRows
    {
        QGroupBox* box = nullptr;
        QLineEdit* revision = nullptr;
        QLineEdit* build = nullptr;
        QLineEdit* file = nullptr;
        QCheckBox* allowDowngrade = nullptr;
        QCheckBox* forceUpdate = nullptr;
        QCheckBox* eraseOnly = nullptr;
    };

    void BuildForm();
    ImageRows BuildImageBox(const QString& prefix, const QString& title, const QString& boxName, bool fpgaImage);
    void PickFile(QLineEdit* field, const QString& title, const QString& filter);
    static void SetHex(QLineEdit* field, unsigned int value);
    static unsigned int Hex(const QLineEdit* field);

    QString probeName;
    QRegularExpressionValidator* hexValidator;
    QLabel* probeNameLabel = nullptr;
    ImageRows golden;
    ImageRows application;
    ImageRows parameters;
    FileChooser fileChooser;
};
