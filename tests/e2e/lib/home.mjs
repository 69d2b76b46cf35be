// A temporary home for one run of the installed program: its own registry hive,
// runtime folder and data folder, so that nothing of the user's is read or changed.
//   const { home, env } = temporaryHome('quenby-e2e-');
//   ... spawn(program, [], { env }) ...
//   fs.rmSync(home, { recursive: true, force: true });
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function temporaryHome(prefix) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    const runtime = path.join(home, 'run');
    fs.mkdirSync(runtime, { mode: 0o700 });
    const env = {
        ...process.env,
        HOME: home,
        XDG_DATA_HOME: path.join(home, 'data'),
        XDG_RUNTIME_DIR: runtime,
        QUENBY_REGISTRY: path.join(home, 'registry.db'),
        QT_QPA_PLATFORM: 'offscreen',
    };
    return { home, env };
}
