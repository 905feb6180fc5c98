// Run by KWin's scripting (desktop_matrix.sh): what KWin holds of the program's window, one
// line of JSON in KWin's log, and then what the check asked of it: ACTION is replaced by
// "look", "fullscreen", "normal", "maximize", "unmaximize" or "close".
var action = "ACTION";
function size(s) { return s ? [s.width, s.height] : null; }
var clients = workspace.clientList();
for (var i = 0; i < clients.length; ++i) {
    var c = clients[i];
    if (c.desktopFileName !== "APP_ID" || c.caption !== "Vostrel")
        continue;
    print("VOSTREL-KWIN " + JSON.stringify({
        action: action, closeable: c.closeable, maximizable: c.maximizable,
        minimizable: c.minimizable, resizeable: c.resizeable, fullScreen: c.fullScreen,
        min: size(c.minSize), max: size(c.maxSize), buffer: size(c.bufferGeometry),
        frame: size(c.frameGeometry), desktopFile: c.desktopFileName}));
    if (action === "fullscreen") c.fullScreen = true;
    if (action === "normal") c.fullScreen = false;
    if (action === "maximize") c.setMaximize(true, true);
    if (action === "unmaximize") c.setMaximize(false, false);
    if (action === "close") c.closeWindow();
}
