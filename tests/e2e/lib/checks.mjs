// The checks of a test script: each prints one line ("ok   what" or "FAIL what:
// detail"); finish() prints the count and ends the process with 0 only when none
// failed.
export function createChecks() {
    let passed = 0;
    let failed = 0;
    return {
        check(ok, what, detail = '') {
            if (ok) {
                passed++;
                console.log(`ok   ${what}`);
            } else {
                failed++;
                console.log(`FAIL ${what}${detail !== '' ? ': ' + detail : ''}`);
            }
        },
        get failed() {
            return failed;
        },
        finish() {
            console.log(`${passed} passed, ${failed} failed`);
            process.exit(failed === 0 ? 0 : 1);
        },
    };
}
