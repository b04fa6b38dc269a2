#pragma once

// The desktop's D-Bus session bus, over which the secret store and the screensaver are reached on
// Linux and the BSDs.
namespace platform {

// Whether this user's session bus is running. It never starts one: asking libdbus or GLib for the
// session bus when DBUS_SESSION_BUS_ADDRESS is unset makes them "autolaunch" a new bus through
// dbus-launch (dbus-x11), which on an X display also starts a keyring that prompts for a password.
// So a bus is looked for only where one is announced:
// - DBUS_SESSION_BUS_ADDRESS, unless it asks for autolaunch itself;
// - else $XDG_RUNTIME_DIR/bus, when it is a socket owned by this user (the systemd user bus; the
//   same test libdbus and GLib make before they fall back to autolaunch).
// Only then is the connection opened, and it must answer. Always false where the desktop has no
// session bus (Windows, macOS).
bool hasSessionBus();

// Whether a secret service (the freedesktop secret service, or KWallet) runs on the session bus or
// can be started by it. Ask only after hasSessionBus() answered true.
bool hasSecretServiceOnSessionBus();

} // namespace platform
