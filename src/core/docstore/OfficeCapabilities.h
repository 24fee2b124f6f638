#pragma once

// What an Office host can do for documents of one ProgID. The document window asks before opening, so that it
// can tell the user up front instead of failing later.
struct OfficeCapabilities
{
    // Edits can be stored back into the file in its own format. False: the host opens the file read-only.
    bool canSave = true;
    // showTrackedChanges() shows and hides revision marks.
    bool trackedChanges = false;
    // disableFileCommand() really takes the commands away from the Office application's menus.
    bool fileCommands = false;
    // The file is edited in the desktop's default application: the host cannot close it, set its caption or
    // switch its commands off, and knows of changes only by the file's content.
    bool externalApplication = false;
};
