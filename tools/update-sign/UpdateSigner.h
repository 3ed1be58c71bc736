#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes the signature of an application folder: "Signature/manifest" listing every folder, file and symlink,
// and "Signature/manifest.sig", the Ed25519 signature of the manifest's exact bytes.
namespace UpdateSigner {

// Refuses folders the program would refuse: special files, setuid or setgid bits, anything writable by group or
// others, symlinks that leave the folder. An existing "Signature/" is replaced. None on success, else the reason.
std::optional<QString> Sign(const QString &folder, const QByteArray &privateKeyPem, const QByteArray &keyId);

// The manifest Sign would write (no signature), for tests that alter it.
std::optional<QByteArray> Manifest(const QString &folder, const QByteArray &privateKeyPem, const QByteArray &keyId,
                                   QString *error);

}
