# Sourced by quenby-install: Quenby's place in the desktop, per user. The application
# menu entries of Quenby and of the password generator, their icons in the usual
# hicolor sizes and the AppStream description of Quenby, all under
# ${XDG_DATA_HOME:-~/.local/share}, where desktops look for a user's own applications.

quenby_desktop_ids=(org.quenby.Quenby org.quenby.PassMint)
quenby_data_home="${XDG_DATA_HOME:-$HOME/.local/share}"

# A path as one argument of a desktop entry's Exec: in double quotes, with \ " ` $
# escaped for the quoting and then every \ doubled for the string value; % doubled.
desktop_exec_argument() {
    local text=$1
    text=${text//\\/\\\\}
    text=${text//\"/\\\"}
    text=${text//\`/\\\`}
    text=${text//\$/\\\$}
    text=${text//\\/\\\\}
    text=${text//%/%%}
    printf '"%s"' "$text"
}

# A path as a plain string value (TryExec): only \ is special there.
desktop_string() {
    printf '%s' "${1//\\/\\\\}"
}

# The program each entry starts, inside the install folder.
desktop_program() {
    case "$1" in
        org.quenby.Quenby) echo "Quenby" ;;
        org.quenby.PassMint) echo "Bin/PassMint.exe" ;;
    esac
}

# Whether the menu entry `id` starts a program of the installation in `prefix`.
desktop_entry_is_of() {
    local id=$1 prefix=$2
    local entry="$quenby_data_home/applications/$id.desktop"
    [ -f "$entry" ] &&
        grep -qxF "TryExec=$(desktop_string "$prefix/$(desktop_program "$id")")" "$entry"
}

# A text as the replacement of a sed s||| command: & \ and | escaped.
sed_replacement() {
    local text=${1//\\/\\\\}
    text=${text//&/\\&}
    printf '%s' "${text//|/\\|}"
}

# Installs the menu entries, icons and AppStream file from share_dir for the
# installation in prefix. Entries of a program that is not installed are left out.
# They are for the desktop to read, so readable by all like any other menu entry.
install_desktop_files() {
    local share_dir=$1 prefix=$2 id program target
    (
        umask 022
        mkdir -p "$quenby_data_home/applications" "$quenby_data_home/metainfo" \
            "$quenby_data_home/icons"
        for id in "${quenby_desktop_ids[@]}"; do
            program="$prefix/$(desktop_program "$id")"
            [ -x "$program" ] || continue
            target="$quenby_data_home/applications/$id.desktop"
            sed "s|@EXEC@|$(sed_replacement "$(desktop_exec_argument "$program")")|; \
                 s|@TRYEXEC@|$(sed_replacement "$(desktop_string "$program")")|" \
                "$share_dir/applications/$id.desktop.in" >"$target.new"
            mv -f "$target.new" "$target"
        done
        # One copy for all sizes: cp merges into the folders that are there already.
        cp -R "$share_dir/icons/hicolor" "$quenby_data_home/icons/"
        cp "$share_dir/metainfo/org.quenby.Quenby.metainfo.xml" "$quenby_data_home/metainfo/"
    )
    # Menus pick new entries up by themselves; the icon cache of the theme, if the
    # user has one, must be told.
    if [ -f "$quenby_data_home/icons/hicolor/icon-theme.cache" ] &&
        command -v gtk-update-icon-cache >/dev/null; then
        gtk-update-icon-cache -q -t "$quenby_data_home/icons/hicolor" || true
    fi
}

# Removes the menu entries, icons and AppStream file when they belong to the
# installation in prefix (another installation's entries stay) and says so.
remove_desktop_files() {
    local prefix=$1 id
    if ! desktop_entry_is_of org.quenby.Quenby "$prefix" &&
        ! desktop_entry_is_of org.quenby.PassMint "$prefix"; then
        return 0
    fi
    for id in "${quenby_desktop_ids[@]}"; do
        rm -f "$quenby_data_home/applications/$id.desktop" \
            "$quenby_data_home"/icons/hicolor/*/apps/"$id".png
    done
    rm -f "$quenby_data_home/metainfo/org.quenby.Quenby.metainfo.xml"
    # The size folders that held only our icons go too (rmdir leaves any other).
    rmdir "$quenby_data_home"/icons/hicolor/*/apps "$quenby_data_home"/icons/hicolor/* \
        "$quenby_data_home/icons/hicolor" "$quenby_data_home/icons" 2>/dev/null || true
    echo "Removed the menu entries of Quenby and PassMint, their icons and the AppStream file"
}
