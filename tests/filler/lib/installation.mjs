// A Quenby installation of a browser test's own: a temporary home with its registry
// hive, runtime folder and install folder (registered as Path), stores built with
// the build's qbstore, and the build's tools run in that environment.
//
//   const quenby = createInstallation(bin);
//   quenby.buildIdentities(10);
//   spawn(browser, args, { env: quenby.env });
//   quenby.remove();
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The identity the forms are filled with, and the names of the others.
export const ANNA = {
    name: 'Anna Example',
    fields: [
        ['First name', 'Anna'], ['Last name', 'Example'], ['Street', 'Hauptstrasse 5'],
        ['Zip code', '3011'], ['City', 'Bern'], ['Country', 'Switzerland'],
        ['Email', 'anna@example.org'], ['Phone', '+41 31 555 12 34'], ['Title', 'Ms'],
    ],
};
const OTHERS = ['Bruno Work', 'Chloé Travel', 'Dora Club', 'Emil Shop', 'Franz School', 'Greta Club',
    'Hugo Bank', 'Ida Post', 'Jon Gym'];

export function createInstallation(bin) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quenby-filler-'));
    const runtime = path.join(home, 'run');
    fs.mkdirSync(runtime, { mode: 0o700 });
    const prefix = path.join(home, 'Quenby App');
    fs.mkdirSync(path.join(prefix, 'Data'), { recursive: true });
    const env = {
        ...process.env,
        HOME: home,
        XDG_CONFIG_HOME: path.join(home, 'config'),
        XDG_DATA_HOME: path.join(home, 'data'),
        XDG_RUNTIME_DIR: runtime,
        QUENBY_REGISTRY: path.join(home, 'registry.db'),
    };
    // The standard output of a built tool; a failure throws.
    const tool = (name, args) => {
        const run = spawnSync(path.join(bin, name), args, { env, encoding: 'utf8' });
        if (run.status !== 0) throw new Error(`${name} ${args.join(' ')}: ${run.stderr ?? run.error}`);
        return run.stdout;
    };
    tool('qbreg', ['add', 'HKLM\\SOFTWARE\\Quenby\\AppPath', '/v', 'Path', '/d', prefix, '/f']);
    const passcardStore = path.join(prefix, 'Data', 'QbPASStorage.cfg');

    return {
        home,
        prefix,
        env,
        tool,
        // An identity store of count identities: ANNA, then the others by name.
        buildIdentities(count) {
            const entries = [ANNA];
            for (let i = 0; entries.length < count; i++) {
                const name = i < OTHERS.length ? OTHERS[i] : `Person ${String(i).padStart(5, '0')}`;
                entries.push({ name, fields: [['First name', name.split(' ')[0]], ['City', 'Basel'],
                    ['Email', `p${i}@example.org`]] });
            }
            const seed = path.join(home, 'identities.json');
            fs.writeFileSync(seed, JSON.stringify({ entries }));
            tool('qbstore', ['build', seed, path.join(prefix, 'Data', 'QbIDStorage.cfg')]);
        },
        // The passcard store as qbstore dumps it (JSON text); "" while there is none.
        passcards: () => (fs.existsSync(passcardStore) ? tool('qbstore', ['dump', passcardStore]) : ''),
        passcardStore,
        remove: () => fs.rmSync(home, { recursive: true, force: true }),
    };
}

// Writes a native messaging host manifest for quenby.fill into folder; allowed is
// {allowed_origins: [...]} for Chromium or {allowed_extensions: [...]} for Firefox.
export function writeHostManifest(folder, hostPath, allowed) {
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'quenby.fill.json'), JSON.stringify({
        name: 'quenby.fill',
        description: 'Quenby form filler',
        path: hostPath,
        type: 'stdio',
        ...allowed,
    }));
}
