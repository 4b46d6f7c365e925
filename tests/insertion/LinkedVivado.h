// The program linked to a user's Vivado: the stand-in Vivado with the
// Vivado-side application finds the program by datagrams and links, and the
// program's link objects are wired as the main window wires them.
#pragma once

#include "ZarTest.h"

#include "insertion/InitClt.h"
#include "insertion/VivadoIntf.h"

#include "config/CfgDB.h"
#include "standins/vivado/VivadoStandin.h"

// The program's two link objects, wired as the main window wires them.
struct Program
{
    explicit Program(CfgDB* project) : intf(project)
    {
        link.SetReceive(QHostAddress::LocalHost, 0);
        QObject::connect(&link, &InitClt::LinkToVivado, &intf, &VivadoIntf::Connect);
        QObject::connect(&intf, &VivadoIntf::ConnectAck, &link, &InitClt::LinkToVivadoAckSlot);
    }

    // Starts the datagram link and the user's Vivado, which links at once.
    bool Link(VivadoStandinApp& vivado, const VivadoStandinFolder& folder)
    {
        // The program must listen before the application asks.
        link.SetTarget(QHostAddress::LocalHost, 1);
        link.Start();
        if (!vivado.Start(folder, link.ReceivePort(), true))
            return false;
        link.SetTarget(QHostAddress::LocalHost, vivado.DatagramPort());
        vivado.Press(QStringLiteral("query"));
        return !vivado.WaitForEvent(QStringLiteral("link_ack ")).isEmpty() && intf.IsConnected();
    }

    InitClt link;
    VivadoIntf intf;
};

// A user's Vivado (the stand-in, on a folder of its own) linked to the
// program.
struct LinkedVivado
{
    explicit LinkedVivado(const QString& name)
        : folder(ZarTest::ScratchDir() + QLatin1Char('/') + name), program(&project)
    {
    }
    bool Link() { return folder.IsValid() && program.Link(vivado, folder); }

    VivadoStandinFolder folder;
    CfgDB project;
    Program program;
    VivadoStandinApp vivado;
};

