// Saves COUNT entries of its own, one save each, as a page or a form filler does:
// one SetKeyValue per field, then WriteToFile. Two runs of it at the same time show
// whether the store keeps every writer's changes.
//   qbscript save_many.js identity|passcards PREFIX COUNT
var kind = WScript.Arguments(0);
var prefix = WScript.Arguments(1);
var count = Number(WScript.Arguments(2));
var object = kind === "identity" ? new ActiveXObject("QBStorage.IdentityCtr")
                                 : new ActiveXObject("QBStorage.Passcards");
var fileType = kind === "identity" ? "identity" : "Passcards";
for (var i = 0; i < count; ++i) {
    object.SetKeyValue("Writer", prefix);
    object.SetKeyValue("Number", String(i));
    object.WriteToFile(prefix + " " + i, fileType);
}
WScript.Echo(prefix + " saved " + count);
