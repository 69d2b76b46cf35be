# Sourced by quenby-install: taking an installation away again (--uninstall), and
# with it the user's data and master password when asked to (--purge).
#
# What an installation is made of, and so what goes: in the install folder the
# programs (Quenby, QBStorage.so and our libqb* libraries), Resources/, Bin/, Help/
# and Browser/; the server module's registration and the registry value Path; the
# menu entries, icons and AppStream file; the browser host manifests of the form
# filler. What stays unless --purge: Data/ (the identities and passcards) and the
# master password and settings under HKLM\SOFTWARE\Quenby. Nothing is deleted that
# does not belong to this installation, and running it twice is harmless.

# The form filler's host manifests, per user, as the browsers look for them.
quenby_host_manifests=(
    "${XDG_CONFIG_HOME:-$HOME/.config}/chromium/NativeMessagingHosts/quenby.fill.json"
    "${XDG_CONFIG_HOME:-$HOME/.config}/google-chrome/NativeMessagingHosts/quenby.fill.json"
    "$HOME/.mozilla/native-messaging-hosts/quenby.fill.json"
)
quenby_settings_key='HKLM\SOFTWARE\Quenby'

# The text of a registry string value, or nothing.
registry_string() {
    "$tools/qbreg" query "$1" /v "$2" 2>/dev/null | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" || true
}

# A path as it appears inside a JSON string.
json_string() {
    local text=${1//\\/\\\\}
    printf '%s' "${text//\"/\\\"}"
}

# Whether prefix holds the programs of an installation.
has_programs() {
    [ -e "$1/Quenby" ] || [ -e "$1/QBStorage.so" ] || [ -e "$1/Resources/fs.tfl" ]
}

# Whether prefix/Data is a data folder of ours: it holds a store of ours.
has_our_data() {
    [ -e "$1/Data/QbIDStorage.cfg" ] || [ -e "$1/Data/QbPASStorage.cfg" ]
}

# Asks before --purge deletes anything; ends the run when the answer is not yes.
confirm_purge() {
    local prefix=$1 answer
    [ "$yes" = 1 ] && return 0
    if [ ! -t 0 ]; then
        echo "quenby-install: --purge deletes your identities, passcards and master password;" >&2
        echo "it asks first, so run it in a terminal, or add --yes. Nothing was removed." >&2
        exit 1
    fi
    echo "This deletes for good your identities and passcards in $prefix/Data"
    echo "and your master password and settings, as well as Quenby itself."
    read -r -p "Delete them? [y/N] " answer || answer=""
    case "$answer" in
        y | Y | yes | Yes | YES) ;;
        *) echo "Nothing was removed."; exit 1 ;;
    esac
}

# The server module's registration and the install folder's registry value, when the
# registry names this installation.
remove_registration() {
    local prefix=$1 registered
    registered=$(registry_string "$quenby_settings_key\\AppPath" Path)
    if [ -n "$registered" ] && [ "$registered" != "$prefix" ]; then
        echo "The registry names another installation ($registered); its registration stays."
        return 0
    fi
    if [ -e "$prefix/QBStorage.so" ]; then
        "$tools/qbregsvr" /u /s "$prefix/QBStorage.so" ||
            echo "quenby-install: the server module's registration could not be removed." >&2
    fi
    "$tools/qbreg" delete "$quenby_settings_key\\AppPath" /f >/dev/null 2>&1 || true
    "$tools/qbreg" delete "$quenby_settings_key" /v FIRSTRUN /f >/dev/null 2>&1 || true
    if [ -n "$registered" ]; then
        echo "Removed the registration of $prefix"
    fi
}

remove_host_manifests() {
    local prefix=$1 manifest
    local host
    host="\"$(json_string "$prefix/Bin/quenby-fill")\""
    for manifest in "${quenby_host_manifests[@]}"; do
        if [ -f "$manifest" ] && grep -qF "$host" "$manifest"; then
            rm -f "$manifest"
            echo "Removed the browser host manifest $manifest"
        fi
    done
}

remove_programs() {
    local prefix=$1
    has_programs "$prefix" || return 0
    rm -rf "$prefix/Resources" "$prefix/Bin" "$prefix/Help" "$prefix/Browser"
    rm -f "$prefix/Quenby" "$prefix/QBStorage.so" "$prefix"/libqb*.so*
    echo "Removed the programs, pages and help from $prefix"
}

# --purge, first part: the master password and settings, and the default hive once
# it holds nothing more. Done before any file goes: the tools may be the
# installation's own.
purge_settings() {
    if "$tools/qbreg" query "$quenby_settings_key" >/dev/null 2>&1; then
        "$tools/qbreg" delete "$quenby_settings_key" /f >/dev/null
        echo "Deleted the master password and the settings ($quenby_settings_key)"
    fi
    # The default hive is Quenby's own: once it holds no value it goes too.
    local hive="${XDG_DATA_HOME:-$HOME/.local/share}/quenby/registry.db"
    if [ -z "${QUENBY_REGISTRY:-}" ] && [ -f "$hive" ] &&
        ! "$tools/qbreg" query HKLM /s 2>/dev/null | grep -q '^    '; then
        rm -f "$hive" "$hive-journal" "$hive-wal" "$hive-shm"
        echo "Deleted the registry hive $hive"
    fi
}

# --purge, second part: the identities and passcards, and the install folder when
# nothing else is left in it.
purge_data() {
    local prefix=$1
    if has_our_data "$prefix"; then
        rm -rf "$prefix/Data"
        echo "Deleted your identities and passcards: $prefix/Data"
    elif [ -d "$prefix/Data" ]; then
        rmdir "$prefix/Data" 2>/dev/null ||
            echo "Left $prefix/Data: it holds files that are not Quenby's."
    fi
    rmdir "$prefix" 2>/dev/null || true
}

# Whether there is anything of the installation in prefix to remove.
anything_to_remove() {
    local prefix=$1
    has_programs "$prefix" || desktop_entry_is_of org.quenby.Quenby "$prefix" ||
        desktop_entry_is_of org.quenby.PassMint "$prefix" ||
        { [ "$purge" = 1 ] && { has_our_data "$prefix" ||
            "$tools/qbreg" query "$quenby_settings_key" >/dev/null 2>&1; }; }
}

# quenby-install --uninstall [--purge [--yes]] [--prefix INSTALL_FOLDER]
uninstall() {
    local prefix=$1
    if "$tools/qbsend" --timeout 2000 "Welcome to Quenby" 0 >/dev/null 2>&1; then
        echo "quenby-install: Quenby is running; close it first. Nothing was removed." >&2
        exit 1
    fi
    if ! anything_to_remove "$prefix"; then
        echo "Quenby is not installed in $prefix; nothing to remove."
        return 0
    fi
    if [ "$purge" = 1 ]; then
        confirm_purge "$prefix"
    fi
    # The registry first: the tools that change it may be about to go.
    remove_registration "$prefix"
    if [ "$purge" = 1 ]; then
        purge_settings
    fi
    remove_host_manifests "$prefix"
    remove_desktop_files "$prefix"
    remove_programs "$prefix"
    if [ "$purge" = 1 ]; then
        purge_data "$prefix"
        echo "Quenby and your data are deleted."
    else
        echo "Quenby is uninstalled. Your identities and passcards stay in $prefix/Data"
        echo "and your master password in the registry; --uninstall --purge deletes them."
    fi
}
