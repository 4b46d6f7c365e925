// Transmit differential swing of the four lanes of one transceiver link.
// The swing is chosen from a list that depends on the device series and the
// transceiver type; a value's position in the list is its code.
#pragma once

#include <QList>
#include <QString>

class CfgDBTxDiffCtrl
{
public:
    explicit CfgDBTxDiffCtrl(qint32 lanes = 4);

    // Loads the swing list of the series and type; when the series flags or
    // the type changed, every lane goes back to the list's default.
    void SetFamily(bool isUltraScale, bool hasUltraScalePlus, bool hasVersal, const QString& type);

    bool Advanced() const { return advanced; }
    // Clearing the flag puts every lane back to the default.
    void SetAdvanced(bool flag);

    // -1 when the value is not in the allowed list (or the list is empty),
    // -2 when there is no such lane, else 0.
    int SetValue(qint32 lane, qint32 value);
    // Millivolts; -1 when there is no such lane.
    qint32 Value(qint32 lane) const;
    const QList<qint32>& Values() const { return values; }
    QList<qint32> AllowedValues() const { return allowed; }
    qint32 DefaultValue() const { return defaultValue; }

    // The position of the lane's value (of the default) in the allowed list,
    // in base 2, padded with "0" on the left to the width. Empty when there
    // is no such lane or the value is not in the list.
    QString ValueCode(qint32 lane, int width) const;
    QString DefaultCode(int width) const;

    qint32 Lanes() const { return lanes; }
    const QString& Type() const { return type; }
    bool IsUltraScale() const { return isUltraScale; }
    bool HasUltraScalePlus() const { return hasUltraScalePlus; }
    bool HasVersal() const { return hasVersal; }

    // Equal when the Advanced flags are; with Advanced also the defaults,
    // the lane values and the allowed lists.
    bool operator==(const CfgDBTxDiffCtrl& other) const;
    bool operator!=(const CfgDBTxDiffCtrl& other) const { return !(*this == other); }

private:
    static QString Code(qint32 position, int width);

    qint32 lanes;
    bool advanced = false;
    bool isUltraScale = false;
    bool hasUltraScalePlus = false;
    bool hasVersal = false;
    QString type;
    QList<qint32> values;
    qint32 defaultValue = 0;
    QList<qint32> allowed;
};
