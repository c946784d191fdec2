#pragma once
#include <QString>

// The object name of each of the window's controls, by its role. The window names its controls
// from this table, and tests find them by it, so a control keeps its name wherever it is built.
// A row of controls is named "name(i)", its first being "name(0)".
namespace objectnames {
inline constexpr char kSourceFrame[] = "Frame1";
inline constexpr char kExtensionFrame[] = "Frame2";
inline constexpr char kDestinationFrame[] = "Frame3";
inline constexpr char kSourceKind[] = "fm";
inline constexpr char kExtensionBoxes[] = "So";
inline constexpr char kExtensionRows[] = "SoRows";  // the area in Frame2 that scrolls the boxes
inline constexpr char kDestinationKind[] = "Outs";
inline constexpr char kSourceList[] = "List1";
inline constexpr char kDestinationList[] = "List2";
inline constexpr char kSearchButton[] = "Find";
inline constexpr char kSelectAllButton[] = "Sel";
inline constexpr char kCopyButton[] = "Cop";
inline constexpr char kOpenButton[] = "Copen";
inline constexpr char kFormatOrNewButton[] = "Cmd";
inline constexpr char kInstructions[] = "Label1";
inline constexpr char kStatusLine[] = "Lmsg";
inline constexpr char kProgressStrip[] = "Picture1";
inline constexpr char kProgressBar[] = "Sh1";

// The object name of the control at index of a row of controls: "fm(1)".
inline QString Indexed(const char* row, qsizetype index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(row)).arg(index);
}
}  // namespace objectnames
