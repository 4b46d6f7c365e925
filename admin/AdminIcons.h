// The state pictures of the unit tables and dialogs, and
// one call that links them in: a static library's resources reach the
// program only when something names them.
#pragma once

#include <QString>

class ZarTableWidget;

namespace AdminIcons {

inline const QString Green = QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png");
inline const QString Orange = QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-orange.png");
inline const QString Red = QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-red.png");
inline const QString Gear = QStringLiteral(":/ZarBaseIcons/resources/icons/gear.png");
inline const QString Error = QStringLiteral(":/icons/error-32.png");
inline const QString Warning = QStringLiteral(":/icons/warning_exclamation.png");

// The state circles take 0.4 of the row height, the gear 0.75.
constexpr double CircleFactor = 0.4;
constexpr double GearFactor = 0.75;

void Init();

// Shows the picture in the cell, with the tool tip; the cell's widget keeps
// the picture's path in its property "icon".
void SetCellIcon(ZarTableWidget* table, int row, int column, const QString& icon, double factor,
                 const QString& toolTip = QString());

}  // namespace AdminIcons
