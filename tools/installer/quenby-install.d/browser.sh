# Sourced by quenby-install: the form filler's native messaging host, registered for
# this user with Chromium, Google Chrome and Firefox. Each browser looks for a host
# manifest named after the host (quenby.fill.json) in a folder of its own; the
# manifest names Bin/quenby-fill of the installation and the one extension that may
# start it.

quenby_host_name=quenby.fill
quenby_chromium_extension=imfadlflfleedggoniophnichgkohfjn
quenby_gecko_extension=form-filler@quenby

# The folders the browsers read a user's host manifests from. Chromium and Chrome
# follow XDG_CONFIG_HOME; Firefox always reads ~/.mozilla.
host_manifest_folders() {
    local config="${XDG_CONFIG_HOME:-$HOME/.config}"
    printf '%s\n' "$config/chromium/NativeMessagingHosts" \
        "$config/google-chrome/NativeMessagingHosts" \
        "$HOME/.mozilla/native-messaging-hosts"
}

# A text as the inside of a JSON string: \ and " escaped. The installer refuses
# install folders with control characters, so nothing else needs escaping.
json_string() {
    local text=${1//\\/\\\\}
    printf '%s' "${text//\"/\\\"}"
}

# The manifest for the host program at `host` in a browser's folder: Firefox names
# the extensions that may start it by add-on id, the Chromium family by origin.
host_manifest_text() {
    local host=$1 folder=$2 allowed
    case "$folder" in
        */.mozilla/*) allowed="\"allowed_extensions\": [\"$quenby_gecko_extension\"]" ;;
        *) allowed="\"allowed_origins\": [\"chrome-extension://$quenby_chromium_extension/\"]" ;;
    esac
    cat <<MANIFEST
{
  "name": "$quenby_host_name",
  "description": "Quenby form filler",
  "path": "$(json_string "$host")",
  "type": "stdio",
  $allowed
}
MANIFEST
}

# Writes the host manifests for the installation in prefix, each under a temporary
# name first and renamed into place. They hold no secret and the browsers must read
# them, so they are readable by all like the browsers' own files.
install_host_manifests() {
    local prefix=$1 folder target
    (
        umask 022
        while IFS= read -r folder; do
            mkdir -p "$folder"
            target="$folder/$quenby_host_name.json"
            host_manifest_text "$prefix/Bin/quenby-fill" "$folder" >"$target.new"
            mv -f "$target.new" "$target"
        done < <(host_manifest_folders)
    )
}

# Removes the host manifests that start the host of the installation in prefix;
# those of another installation stay.
remove_host_manifests() {
    local prefix=$1 folder manifest host
    host="\"path\": \"$(json_string "$prefix/Bin/quenby-fill")\""
    while IFS= read -r folder; do
        manifest="$folder/$quenby_host_name.json"
        if [ -f "$manifest" ] && grep -qF "$host" "$manifest"; then
            rm -f "$manifest"
            echo "Removed the browser host manifest $manifest"
            # The folders the installer made for it go too, when nothing else is in them.
            rmdir "$folder" "$(dirname "$folder")" 2>/dev/null || true
        fi
    done < <(host_manifest_folders)
}

# The form filler for the user's browsers: the extension goes to Browser/ of the
# installation (loaded from there, see the README), and the browsers get the host
# manifests once Bin/quenby-fill is in place.
install_browser_parts() {
    local bin=$1 prefix=$2
    if [ ! -x "$prefix/Bin/quenby-fill" ] || [ ! -e "$bin/extension/manifest.json" ]; then
        echo "quenby-install: the form filler is not built; browsers cannot fill forms from Quenby." >&2
        return 0
    fi
    put_folder "$bin/extension" "$prefix/Browser"
    install_host_manifests "$prefix"
}
