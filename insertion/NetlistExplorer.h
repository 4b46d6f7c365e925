// Answers questions about the synthesized design open in the user's Vivado
// (top module, hierarchy separator, child cells, nets and clocks) by sending
// Tcl through the Vivado interface and parsing the replies.
#pragma once

#include <QObject>
#include <QString>

class VivadoIntf;

class NetlistExplorer : public QObject
{
    Q_OBJECT
public:
    explicit NetlistExplorer(VivadoIntf* intf, QObject* parent = nullptr);
    ~NetlistExplorer() override;

    VivadoIntf* Intf() const { return intf; }

Q_SIGNALS:
    void Status(QString status);
    void Log(QString text, quint32 type, bool msgBox = false);

private:
    VivadoIntf* intf;
    // Empty until known.
    QString separator;
};
