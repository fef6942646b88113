// What the tests of the main window share: sample recordings, the shown main window with its event
// view, the documents opened from files, the product caption.
#pragma once

#include "AppTestKit.h"
#include "frmRecMgrMain.h"
#include "frmSysEvent.h"
#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uVersion.h"

#include <QAction>

#include <string>
#include <vector>

using TCmd = TRecMgrMain::TCmd;

// A sample recording of aRows rows (the file is closed again when this returns).
inline std::string MakeRecording(const TAppTestHome& aHome, const std::string& aName, int aRows,
                                 int aChannels) {
    const std::string path = aHome.Path(aName);
    TRecFile file(path);
    TTestDataOptions options;
    options.Rows = aRows;
    options.Channels = aChannels;
    file.NewTestData(options);
    return path;
}

// The shown main window of one test, with its event view.
struct TShownMain {
    TRecMgrMain Main;
    TShownMain() {
        new TSysEvent(&Main);
        Main.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    bool Enabled(TCmd aCmd) const { return Main.Action(aCmd)->isEnabled(); }
    QStringList EnabledOf(std::initializer_list<TCmd> aCmds) {
        QStringList names;
        Main.Update_Actions();
        for (TCmd cmd : aCmds)
            if (Enabled(cmd))
                names << Main.Action(cmd)->objectName();
        return names;
    }
    QStringList DisabledOf(std::initializer_list<TCmd> aCmds) {
        QStringList names;
        Main.Update_Actions();
        for (TCmd cmd : aCmds)
            if (!Enabled(cmd))
                names << Main.Action(cmd)->objectName();
        return names;
    }
};

// The documents opened from files (the recorder of single-device mode has one of its own).
inline std::vector<TRecDocMgr*> FileDocs() {
    std::vector<TRecDocMgr*> docs;
    for (TRecDocMgr* doc : RecDocs())
        if (doc->Device() == nullptr)
            docs.push_back(doc);
    return docs;
}

inline QString Product() {
    return FormatText("%s %s", {Tr("KRO"), QString::fromUtf8(cKroVersion)});
}
