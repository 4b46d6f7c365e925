// Device families and their parts, as the device database lists them.
// Families are named by their display names ("Kintex UltraScale+"); the
// database files may name them by key ("kintexuplus") and are translated.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class Fpga;

// The parts of one family, owned, in the order of the database file.
class FpgaList : public QObject
{
    Q_OBJECT
public:
    explicit FpgaList(QObject* parent = nullptr);
    ~FpgaList() override;

    const QList<Fpga*>& Parts() const { return parts; }

Q_SIGNALS:
    void UsingPart(const QString& part);

protected:
    QList<Fpga*> parts;
};

class FpgaFamily : public FpgaList
{
    Q_OBJECT
public:
    explicit FpgaFamily(QObject* parent = nullptr);

    const QString& Name() const { return name; }
    // Stores the display name of a family key, any other text as it is.
    void SetName(const QString& text);

    // Takes ownership and relays the part's UsingPart.
    void AddPart(Fpga* part);

    // Letter case is ignored; with prefix, only as many leading characters
    // of each part name as the name has are compared.
    Fpga* FindPart(const QString& name, bool prefix = false) const;
    // An empty filter text accepts every value.
    QList<Fpga*> FilteredParts(const QString& package, const QString& speedGrade) const;
    QStringList Packages() const;
    QStringList SpeedGrades(const QString& package) const;
    QStringList PartNames(const QString& package, const QString& speedGrade) const;
    QString PartName(const QString& device, const QString& package, const QString& speedGrade) const;

private:
    QString name;
};

// The families, owned, always sorted by display name (case-sensitive).
class FpgaFamilyList : public QObject
{
    Q_OBJECT
public:
    explicit FpgaFamilyList(QObject* parent = nullptr);
    ~FpgaFamilyList() override;

    const QList<FpgaFamily*>& Families() const { return families; }

    // A family key and its display name find the same family.
    FpgaFamily* FindFamily(const QString& name) const;
    // The first family with a part whose name begins with the text, letter
    // case ignored.
    FpgaFamily* FindFamilyOfPart(const QString& text) const;
    // Takes ownership, relays the family's UsingPart and sorts again.
    void AddFamily(FpgaFamily* family);

Q_SIGNALS:
    void UsingPart(const QString& part);

private:
    QList<FpgaFamily*> families;
};

// Family key -> display name. Filled completely when the first family is
// constructed; empty before.
const QMap<QString, QString>& FamilyNameTable();
// The display name when the text is a family key, else the text unchanged.
QString TranslateFamilyName(const QString& text);
