// Start-up settings files under "initFiles": the listing, the writer with the
// default mark, the loader and the choice of the file applied at launch.
#include <array>
#include <string>

#include "app/GuiApp.h"
#include "kit/core/datapath.h"
#include "kit/core/log.h"
#include "kit/files/FileAccess.h"
#include "kit/files/NaturalSort.h"
#include "kit/files/ofFileUtils.h"
#include "kit/files/ofJson.h"
#include "storage/InitSettings.h"
#include "storage/PresetDocument.h"
#include "storage/PresetSchema.h"

namespace {
constexpr const char* kLoadOnDefault = "load on default";
constexpr const char* kNoFile = "blah blah";

std::string initPath(const std::string& name) { return "initFiles/" + name + ".json"; }

bool isMarked(const nlohmann::json& document) {
    const nlohmann::json* mark = kit::jsonMember(document, kLoadOnDefault);
    return mark != nullptr && mark->is_boolean() && mark->get<bool>();
}

enum class Backup { Taken, NothingToBackUp, Failed };

// Copies a settings file to its backup without a console line of its own:
// the caller says in one line why the save did not happen. The file may have
// changed since it was listed (grown past the read limit, or been swapped
// for a FIFO), so it is read like every other data file.
Backup backUp(const std::string& source, const std::string& backup, std::string& error) {
    std::string contents;
    switch (kit::readFileBounded(ofToDataPath(source), contents, error)) {
        case kit::FileReadStatus::Ok: break;
        case kit::FileReadStatus::Missing: return Backup::NothingToBackUp;
        case kit::FileReadStatus::NotAFile:
        case kit::FileReadStatus::TooLarge:
        case kit::FileReadStatus::Failed: return Backup::Failed;
    }
    return kit::writeFileAtomically(ofToDataPath(backup), contents, error) ? Backup::Taken : Backup::Failed;
}

// The entry the next launch applies: the first listed file that carries the
// mark, or the empty name when none does.
std::string launchDefaultName(const std::array<std::string, 8>& names) {
    for (const std::string& name : names)
        if (storage::initSettingsMarked(name)) return name;
    return std::string();
}

// Why a save from the dialog would leave no backup of the chosen file, or
// empty. The backup and the saved file must be two places: a planted link
// can make the save write over the backup, or the backup land on the chosen
// file itself, which a rename then removes.
std::string backupLossProblem(const std::string& oldPath, const std::string& targetPath,
                              const std::string& backupPath) {
    if (kit::leadToOneName(targetPath, backupPath))
        return "the save to " + targetPath + " would write over the backup " + backupPath +
               " (the two names lead to one file)";
    if (kit::leadToOneName(backupPath, oldPath))
        return "the backup " + backupPath + " leads to " + oldPath + " itself, so it would keep nothing";
    return std::string();
}
}  // namespace

bool storage::initSettingsMarked(const std::string& name) {
    const kit::JsonReadResult read = kit::readJsonTopMembers(initPath(name), {kLoadOnDefault});
    return read.status == kit::JsonReadStatus::Ok && isMarked(read.document);
}

std::string GuiApp::initSettingsBackupPath(const std::string& name) { return "initFiles/backup/" + name + "backup.json"; }

void GuiApp::indexInitFiles() {
    initSettingNames.fill(kNoFile);
    ofDirectory dir("initFiles");
    dir.allowExt("json");
    dir.listDir();
    dir.sort();
    const std::size_t limit = initSettingNames.size();
    std::size_t listed = 0;
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const std::string path = dir.getPath(i);
        const std::string fileName = dir.getName(i);
        kit::log(OF_LOG_NOTICE, path, "");
        const std::string name(kit::baseNameOf(fileName));
        // No writer accepts such a name, so listing it would offer a file
        // that can be neither saved nor backed up.
        std::string problem = storage::settingsNameProblem(name);
        if (problem.empty()) problem = kit::sizeBeyondReadLimit(ofToDataPath(path));
        if (!problem.empty()) {
            kit::consoleLine(path + " is not listed: " + problem);
            continue;
        }
        if (listed < limit) {
            initSettingNames[listed++] = name;
            kit::consoleLine("successfully loaded init " + fileName + " into buffer");
            kit::consoleLine("successfully removed directory name and .json from " + name);
            kit::consoleLine("successfully converted " + path + " into c_string");
        } else {
            kit::consoleLine("CAN ONLY HAVE " + std::to_string(limit) + " init settings!");
            kit::consoleLine(fileName + " was not loaded");
        }
    }
    initSettingItems = initSettingNames;
}

bool GuiApp::saveInitSettings(std::string settingName, bool loadOnDefault) {
    if (const std::string problem = storage::settingsNameProblem(settingName); !problem.empty()) {
        kit::consoleLine("refused to save start-up settings as \"" + storage::printableName(settingName) +
                         "\": " + problem);
        return false;
    }
    if (!initSettings.is_object()) initSettings = nlohmann::json::object();
    initSettings[kLoadOnDefault] = loadOnDefault;
    storage::fillInitSettingsDocument(*this, initSettings);
    // The new file first: when it cannot be written, every mark stays where it was.
    if (!ofSaveJson(initPath(settingName), initSettings)) return false;
    if (!loadOnDefault) return true;

    defaultInitName = settingName;
    // Clears the mark of every listed file before this one, so the file
    // saved now is the first marked one at the next launch. A listed name
    // that leads to the name just written (a link either way) keeps it:
    // clearing it there would clear the mark just written. Decided by names,
    // so another program replacing that file meanwhile changes nothing, and
    // by the file system where it spells one file two ways (a listed "A"
    // saved as "a" on a case-insensitive stick, a link through a second mount).
    for (const std::string& name : initSettingNames) {
        if (name == settingName) break;
        const std::string path = initPath(name);
        if (kit::leadToOneName(path, initPath(settingName))) continue;
        nlohmann::json document = loadJsonFile(path);
        if (document.is_null()) continue;
        if (!document.is_object()) {
            kit::consoleLine(path + " is left as it is: it holds no settings object");
            continue;
        }
        document[kLoadOnDefault] = false;
        ofSaveJson(path, document);
    }
    return true;
}

bool GuiApp::loadInitSettings(std::string settingName) {
    const std::string path = initPath(settingName);
    nlohmann::json document = loadJsonFile(path);
    if (document.is_null()) return false;
    if (!document.is_object()) {
        kit::consoleLine(path + " holds no settings object, nothing loaded from it");
        return false;
    }
    storage::ApplyReport report;
    storage::applyInitSettingsDocument(*this, document, report);
    if (report.problems > 0)
        kit::consoleLine(path + ": " + std::to_string(report.problems) +
                         " settings missing or of the wrong type were skipped (first: " + report.first +
                         "), the rest loaded");
    input1ChangeRequest = 1;
    input2ChangeRequest = 1;
    processingSizeChangeRequest = true;
    appWindowReshapeRequest = true;
    return true;
}

void GuiApp::loadDefaultInitSettings() {
    for (const std::string& name : initSettingNames) {
        nlohmann::json document = loadJsonFile(initPath(name));
        if (!isMarked(document)) continue;
        kit::consoleLine(name + " is default");
        loadInitSettings(name);
        defaultInitName = name;
        break;
    }
    loadPresetSlot(currentPresetDirectoryIndex, currentPresetIndex);
}

storage::DialogSave storage::saveInitSettingsFromDialog(GuiApp& gui, const std::string& oldName,
                                                       const std::string& targetName, bool loadOnDefault,
                                                       bool renameConfirmed) {
    const std::string oldPath = initPath(oldName);
    const std::string targetPath = initPath(targetName);
    const std::string backupPath = GuiApp::initSettingsBackupPath(oldName);
    // A rename replaces the chosen file as a save in place would: one the
    // user may not write is refused before anything is written or backed up.
    if (renameConfirmed && targetName != oldName && kit::refusesToReplaceProtected(oldPath))
        return DialogSave::NotSaved;
    // A name the writer refuses is refused there, after the backup.
    if (storage::settingsNameProblem(targetName).empty()) {
        if (const std::string problem = backupLossProblem(oldPath, targetPath, backupPath); !problem.empty()) {
            kit::consoleLine("start-up settings not saved, nothing changed: " + problem);
            return DialogSave::NotBackedUp;
        }
    }
    std::string error;
    switch (backUp(oldPath, backupPath, error)) {
        case Backup::Taken: break;
        case Backup::NothingToBackUp:
            // A placeholder entry: the kit reports the missing source and the save goes on.
            ofFile::copyFromTo(oldPath, backupPath, true, true);
            break;
        case Backup::Failed:
            kit::consoleLine("start-up settings not saved, nothing changed: the backup of " + oldPath + " to " +
                             backupPath + " failed (" + error + ")");
            return DialogSave::NotBackedUp;
    }
    const bool saved = gui.saveInitSettings(targetName, loadOnDefault);
    if (saved && renameConfirmed && targetName != oldName) {
        // The new name may lead through the chosen file's name: it then
        // holds what was just saved and stays. A placeholder's missing file
        // is handed to the kit, which reports it.
        if (kit::mayRemoveOldName(oldPath, targetPath)) ofFile::removeFile(oldPath);
    }
    gui.indexInitFiles();
    // Whatever the save did to the marks (an unticked save of the default
    // file, a rename, a file beyond the eighth), the panel names the file the
    // next launch applies.
    gui.defaultInitName = launchDefaultName(gui.initSettingNames);
    // When that is the file just saved, listed under another name of it (a
    // link either way), it is named as it was saved.
    if (saved && !gui.defaultInitName.empty() && kit::leadToOneName(initPath(gui.defaultInitName), targetPath))
        gui.defaultInitName = targetName;
    return saved ? DialogSave::Saved : DialogSave::NotSaved;
}

bool GuiApp::saveInitSettingsFromDialog(const std::string& oldName, const std::string& targetName,
                                        bool loadOnDefault, bool renameConfirmed) {
    return storage::saveInitSettingsFromDialog(*this, oldName, targetName, loadOnDefault, renameConfirmed) ==
           storage::DialogSave::Saved;
}
