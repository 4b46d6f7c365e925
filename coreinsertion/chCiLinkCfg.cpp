#include "chCiLinkCfg.h"

#include "CiLinkCfg.h"

#include <QStringList>

#include <algorithm>

namespace {

// A combo-box choice of the page: the page's setter, then the reply.
using TextSetter = std::function<bool(const QString&)>;
using TextGetter = std::function<QString()>;

ScriptCmdTable::Action Getter(TextGetter get)
{
    return [get](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(get()); };
}

ScriptCmdTable::Action Setter(TextSetter set, const QString& done, const QString& refused)
{
    return [set, done, refused](ScriptCmd& cmd, ScriptCmdReply& reply) {
        if (set(cmd.args()))
            reply.setResult(done.arg(cmd.args()));
        else
            reply.setError(-1, refused.arg(cmd.args()));
    };
}

// The two words of an I2C set, split at single blanks only: two blanks in a
// row make an empty word, and so a wrong count.
ScriptCmdTable::Action PairSetter(std::function<bool(const QString&, const QString&)> set, const QString& property,
                                  const QString& what)
{
    return [set, property, what](ScriptCmd& cmd, ScriptCmdReply& reply) {
        const QStringList words = cmd.args().split(QLatin1Char(' '));
        if (words.size() != 2) {
            reply.setError(-1, QStringLiteral("Missing parameters.\n"
                                              "Command %1 requires two paramaters, SCL and SDA respectively.")
                                   .arg(property));
            return;
        }
        if (set(words.at(0), words.at(1)))
            reply.setResult(QStringLiteral("Set I2C %1 configuration to: SCL = %2, SDA = %3").arg(what, words.at(0), words.at(1)));
        else
            reply.setError(-1, QStringLiteral("Failed to set I2C %1 configuration to: SCL = %2, SDA = %3!")
                                   .arg(what, words.at(0), words.at(1)));
    };
}

const QStringList& EqualizationNames()
{
    static const QStringList names{QStringLiteral("Auto"), QStringLiteral("LPM"), QStringLiteral("DFE")};
    return names;
}

}  // namespace

chCiLinkCfg::chCiLinkCfg(CiLinkCfg* linkPage)
    : ScriptCmdContext(QStringLiteral("link_configuration"), ScriptCmdTable::OtherVerbs::LeaveUnhandled), page(linkPage)
{
    table.Command(QStringLiteral("select"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        Q_EMIT page->RequestSelect();
        reply.setResult(QStringLiteral("Selected link configuration."));
    });
    AddDevice();
    AddLanes();
    AddClock();
}

chCiLinkCfg::~chCiLinkCfg() = default;

void chCiLinkCfg::AddDevice()
{
    table
        .Property(QStringLiteral("family"), Getter([this] { return page->GetFamily(); }),
                  Setter([this](const QString& text) { return page->SetFamily(text); },
                         QStringLiteral("Selected family \"%1\"."), QStringLiteral("\"%1\" is not a valid family!")))
        .Property(QStringLiteral("package"), Getter([this] { return page->GetPackage(); }),
                  Setter([this](const QString& text) { return page->SetPackage(text); },
                         QStringLiteral("Selected package \"%1\"."), QStringLiteral("\"%1\" is not a valid package!")))
        .Property(QStringLiteral("speed_grade"), Getter([this] { return page->GetSpeedGrade(); }),
                  Setter([this](const QString& text) { return page->SetSpeedGrade(text); },
                         QStringLiteral("Selected speed grade \"%1\"."),
                         QStringLiteral("\"%1\" is not a valid speed grade!")))
        .Property(QStringLiteral("part"), Getter([this] { return page->GetPart(); }),
                  Setter([this](const QString& text) { return page->SetPart(text); },
                         QStringLiteral("Selected part \"%1\"."), QStringLiteral("\"%1\" is not a valid part!")))
        .Property(
            QStringLiteral("connector_type"),
            Getter([this] { return page->GetConnector() == 0 ? QStringLiteral("HDMI") : QStringLiteral("SFP"); }),
            [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                // Only the exact text SFP means SFP; anything else is HDMI.
                const int index = cmd.args() == QLatin1String("SFP") ? 1 : 0;
                if (!page->SetConnector(index)) {
                    reply.setError(-1, QStringLiteral("Connector type %1 is invalid!").arg(index));
                    return;
                }
                reply.setResult(QStringLiteral("Selected %1 connector.")
                                    .arg(index == 1 ? QStringLiteral("SFP") : QStringLiteral("HDMI")));
            });
}

void chCiLinkCfg::AddLanes()
{
    const QString laneMismatch = QStringLiteral("Please select a downstream lane matching one of the upstream lanes.");
    table
        .Property(QStringLiteral("up_transceiver_bank"), Getter([this] { return page->GetUpstreamBank(); }),
                  Setter([this](const QString& text) { return page->SetUpstreamBank(text); },
                         QStringLiteral("Selected upstream transceiver bank %1."),
                         QStringLiteral("Selected upstream transceiver bank %1 is invalid!")))
        .Property(
            QStringLiteral("up_transceiver_lanes"),
            // The set reads lane 0 last; the get writes it first.
            Getter([this] {
                QString lanes = page->GetUpstreamLanes();
                std::reverse(lanes.begin(), lanes.end());
                return lanes;
            }),
            [this, laneMismatch](ScriptCmd& cmd, ScriptCmdReply& reply) {
                page->SetUpstreamLanes(cmd.args());
                QString text = QStringLiteral("Selected upstream lanes %1.").arg(cmd.args());
                const int disabled = page->CheckDownstreamPins(true);
                if (disabled >= 0)
                    text += QStringLiteral("\nDownstream lane %1 was disabled because no upstream lane is matching.")
                                .arg(disabled) +
                            QLatin1Char('\n') + laneMismatch;
                reply.setResult(text);
            })
        .Property(QStringLiteral("down_i2c_pins"),
                  Getter([this] {
                      QString scl, sda;
                      page->GetI2cPins(scl, sda);
                      return scl + QLatin1Char(' ') + sda;
                  }),
                  PairSetter([this](const QString& scl, const QString& sda) { return page->SetI2cPins(scl, sda); },
                             QStringLiteral("down_i2c_pins"), QStringLiteral("pin")))
        .Property(QStringLiteral("down_i2c_io_standard"),
                  Getter([this] {
                      QString scl, sda;
                      page->GetI2cIoStandards(scl, sda);
                      return scl + QLatin1Char(' ') + sda;
                  }),
                  PairSetter(
                      [this](const QString& scl, const QString& sda) { return page->SetI2cIoStandards(scl, sda); },
                      QStringLiteral("down_i2c_io_standard"), QStringLiteral("standard")))
        .Property(QStringLiteral("down_transceiver_lane"), Getter([this] { return page->GetDownstreamLanes(); }),
                  [this, laneMismatch](ScriptCmd& cmd, ScriptCmdReply& reply) {
                      if (!page->SetDownstreamLanes(cmd.args())) {
                          reply.setError(-1, QStringLiteral("Selected downstream lane %1 is invalid!").arg(cmd.args()));
                          return;
                      }
                      if (page->CheckDownstreamPins(false) >= 0) {
                          reply.setError(-1, laneMismatch);
                          return;
                      }
                      reply.setResult(QStringLiteral("Selected downstream lane %1.").arg(cmd.args()));
                  })
        .Property(QStringLiteral("down_equalization"),
                  Getter([this] { return EqualizationNames().value(page->GetEqualization()); }),
                  [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                      const int index = EqualizationNames().indexOf(cmd.args());
                      if (index < 0) {
                          reply.setError(-1, QStringLiteral("Equalization type %1 is invalid!").arg(cmd.args()));
                          return;
                      }
                      page->SetEqualization(index);
                      reply.setResult(QStringLiteral("Selected %1 equalization.").arg(cmd.args()));
                  });
}

void chCiLinkCfg::AddClock()
{
    table
        .Property(QStringLiteral("clock_transceiver_bank"), Getter([this] { return page->GetRefClockBank(); }),
                  Setter([this](const QString& text) { return page->SetRefClockBank(text); },
                         QStringLiteral("Selected clock transceiver bank %1."),
                         QStringLiteral("Selected clock transceiver bank %1 is invalid!")))
        .Property(QStringLiteral("clock_input"), Getter([this] { return page->GetRefClockInput(); }),
                  Setter([this](const QString& text) { return page->SetRefClockInput(text); },
                         QStringLiteral("Selected clock lane %1."), QStringLiteral("Selected clock lane %1 is invalid!")))
        .Property(QStringLiteral("clock_frequency"),
                  Getter([this] { return QString::number(page->GetRefClockFrequency(), 'g', 12); }),
                  [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                      // A text that is no number counts as 0, which no bank offers.
                      const double hertz = cmd.args().toDouble();
                      const QString shown = QString::number(hertz, 'g', 6);
                      if (!page->SetRefClockFrequency(hertz)) {
                          reply.setError(-1, QStringLiteral("Selected clock frequency of %1 Hz is invalid!").arg(shown));
                          return;
                      }
                      reply.setResult(QStringLiteral("Selected frequency: %1 Hz.").arg(shown));
                  })
        .Property(QStringLiteral("up_line_rate"), Getter([this] { return QString::number(page->GetLineRate()); }),
                  [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                      const quint64 rate = cmd.args().toULongLong();
                      if (!page->SetLineRate(rate)) {
                          reply.setError(-1, QStringLiteral("Selected line rate of %1 bits/s is invalid!").arg(rate));
                          return;
                      }
                      reply.setResult(QStringLiteral("Selected line rate: %1 bits/s.").arg(rate));
                  })
        .Property(QStringLiteral("up_link_rate"), Getter([this] { return QString::number(page->GetLinkRate()); }))
        .Property(QStringLiteral("clock_pll_type"), Getter([this] { return page->GetPllTypeUsed(); }));
}
