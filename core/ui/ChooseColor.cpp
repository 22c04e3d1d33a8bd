/*
 * Keeps the sixteen custom colours of the colour dialog in a text file between runs. ChooseColor
 * loads the file into the global custom-colour slots of Qt and runs a non-native QColorDialog.
 * Only on OK does it read the slots back and save them, so colours the user added in the dialog
 * persist.
 */
#include "core/ui/ChooseColor.h"

#include "platform/Paths.h"

#include "core/ui/DialogHooks.h"
#include "core/Gradient_Fill.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace vk {

namespace {
constexpr TColor White = 0xFFFFFF;
} // namespace

std::string ColorsDatPath()
{
    // "Settings" may exist in another letter case.
    const std::string folder = ProgramFolder();
    // An empty search result falls back to the exact folder name.
    std::string settings = FindFileNoCase(folder, "Settings");
    return (settings.empty() ? folder + "Settings" : settings) + "/Colors.dat";
}

bool LoadCustomColors(const std::string& path, TCustomColors& colors)
{
    // All slots are filled with white first, so a missing file, or a missing or bad line, leaves
    // that slot white.
    colors.fill(White);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A colour file is tiny; anything larger is not one.
    const QByteArray all = file.read(64 * 1024);
    for (QByteArray line : all.split('\n')) {
        line = line.trimmed();
        const int eq = line.indexOf('=');
        // Only a key with '=' exactly at index 6 passes, in any letter case: "colorb=00FF00" gives
        // index 1 and value 0x00FF00, while "ColorB = 00FF00" is skipped because its '=' sits at
        // index 7.
        if (eq != 6 || !line.left(5).toLower().startsWith("color"))
            continue;
        const int index = QChar::fromLatin1(line.at(5)).toUpper().toLatin1() - 'A';
        if (index < 0 || index >= CustomColorCount)
            continue;
        bool ok = false;
        const uint value = line.mid(eq + 1).trimmed().toUInt(&ok, 16);
        if (ok)
            colors[size_t(index)] = TColor(value);
    }
    return true;
}

bool SaveCustomColors(const std::string& path, const TCustomColors& colors)
{
    const QString p = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QByteArray text;
    // Each colour is cut to its low 24 bits and padded to six upper-case digits, so 0xFF becomes
    // "ColorA=0000FF"; every line ends in CR LF.
    for (int i = 0; i < CustomColorCount; ++i)
        text += QByteArray("Color") + char('A' + i) + '='
            + QByteArray::number(colors[size_t(i)] & 0xFFFFFFu, 16).toUpper().rightJustified(6, '0')
            + "\r\n";
    // AtomicWriteFile reports failure by throwing, and any std::exception turns into false.
    try {
        AtomicWriteFile(path, std::string_view(text.constData(), size_t(text.size())));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TColor ChooseColor(TColor c, QWidget* parent)
{
    TCustomColors custom;
    LoadCustomColors(ColorsDatPath(), custom);
    for (int i = 0; i < CustomColorCount; ++i)
        QColorDialog::setCustomColor(i, ToQColor(custom[size_t(i)]));

    // Qt's own dialog: the desktop's native one ignores the custom colours.
    QColorDialog dlg(ToQColor(c), parent);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (DlgRunModal(dlg) != QDialog::Accepted)
        return c;
    const TColor chosen = FromQColor(dlg.currentColor());
    // The slots are read back because the user may have changed them in the dialog.
    for (int i = 0; i < CustomColorCount; ++i)
        custom[size_t(i)] = FromQColor(QColorDialog::customColor(i));
    if (!SaveCustomColors(ColorsDatPath(), custom))
        qWarning("Could not save the custom colours to %s", ColorsDatPath().c_str());
    return chosen;
}

} // namespace vk
