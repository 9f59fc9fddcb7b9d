// Qt backend of the save dialog: Qt's own (not the desktop's) file dialog, so that it behaves
// the same everywhere and can be driven by tests offscreen and by xdotool under Xvfb.
#include "QtNative.h"

#include "forms/Dialogs.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>

using namespace qtb;

bool TSaveDialog::Execute() {
    QFileDialog dlg(QApplication::activeWindow());
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without a question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (!FTitle.empty())
        dlg.setWindowTitle(ToQ(FTitle));

    QStringList filters;
    for (const TFilterEntry &e : ParseFilter(FFilter)) {
        // Qt reads the patterns from the parentheses at the end of an entry.
        const QString patterns = ToQ(e.Patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString text = ToQ(e.Text);
        const QString tail = QLatin1Char('(') + patterns + QLatin1Char(')');
        filters << (text.endsWith(tail) ? text : text + QLatin1Char(' ') + tail);
    }
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        const int index = std::clamp(FFilterIndex, 1, static_cast<int>(filters.size())) - 1;
        dlg.selectNameFilter(filters[index]);
    }
    if (!FInitialDir.empty())
        dlg.setDirectory(ToQ(FInitialDir));
    if (!FFileName.empty())
        dlg.selectFile(ToQ(FFileName));
    if (!FDefaultExt.empty())
        dlg.setDefaultSuffix(ToQ(FDefaultExt));

    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty())
        return false;
    FFileName = FromQ(files.first());
    const qsizetype chosen = filters.indexOf(dlg.selectedNameFilter());
    if (chosen >= 0)
        FFilterIndex = static_cast<int>(chosen) + 1;
    return true;
}
