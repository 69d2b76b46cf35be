# Sourced by quenby-install: the form filler for the user's browsers. The extension
# goes to Browser/ of the installation (loaded from there, see the README), and each
# browser gets a host manifest that lets only our extension start Bin/quenby-fill.
# The manifests' places are those that uninstall.sh removes again.

quenby_host_name='quenby.fill'
quenby_chromium_origin='chrome-extension://imfadlflfleedggoniophnichgkohfjn/'
quenby_gecko_id='form-filler@quenby'

# Writes one manifest: allowed is the JSON member naming who may start the host.
write_host_manifest() {
    local manifest=$1 allowed=$2 host=$3
    mkdir -p "$(dirname "$manifest")"
    cat >"$manifest.new" <<JSON
{
  "name": "$quenby_host_name",
  "description": "Quenby form filler",
  "path": "$(json_string "$host")",
  "type": "stdio",
  $allowed
}
JSON
    chmod 644 "$manifest.new"
    mv -f "$manifest.new" "$manifest"
}

# Installs the extension and registers the host with Chromium, Google Chrome and
# Firefox for this user.
install_browser_parts() {
    local bin=$1 prefix=$2 manifest
    if [ ! -x "$bin/quenby-fill" ] || [ ! -e "$bin/extension/manifest.json" ]; then
        echo "quenby-install: the form filler is not built; browsers cannot fill forms from Quenby." >&2
        return 0
    fi
    put "$bin/quenby-fill" "$prefix/Bin/quenby-fill" 700
    put_folder "$bin/extension" "$prefix/Browser"
    for manifest in "${quenby_host_manifests[@]}"; do
        case "$manifest" in
            */.mozilla/*)
                write_host_manifest "$manifest" "\"allowed_extensions\": [\"$quenby_gecko_id\"]" \
                    "$prefix/Bin/quenby-fill" ;;
            *)
                write_host_manifest "$manifest" "\"allowed_origins\": [\"$quenby_chromium_origin\"]" \
                    "$prefix/Bin/quenby-fill" ;;
        esac
    done
}
