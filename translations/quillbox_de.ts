<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Accessibility</name>
    <message>
        <source>Horizontal scroll bar</source>
        <translation>Horizontale Bildlaufleiste</translation>
    </message>
    <message>
        <source>Vertical scroll bar</source>
        <translation>Vertikale Bildlaufleiste</translation>
    </message>
</context>
<context>
    <name>AuthService</name>
    <message>
        <source>Login Successful</source>
        <translation>Anmeldung erfolgreich</translation>
    </message>
    <message>
        <source>Failed to login</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Account Created</source>
        <translation>Konto erstellt</translation>
    </message>
    <message>
        <source>Failed to signup</source>
        <translation>Registrierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Password reset link sent to your email!</source>
        <translation>Der Link zum Zurücksetzen des Passworts wurde an Ihre E-Mail-Adresse gesendet!</translation>
    </message>
    <message>
        <source>Failed to sent password reset link</source>
        <translation>Der Link zum Zurücksetzen des Passworts konnte nicht gesendet werden</translation>
    </message>
    <message>
        <source>logged out</source>
        <translation>abgemeldet</translation>
    </message>
    <message>
        <source>Failed to logout</source>
        <translation>Abmelden fehlgeschlagen</translation>
    </message>
    <message>
        <source>Password changed</source>
        <translation>Passwort geändert</translation>
    </message>
    <message>
        <source>This code is not right: use the one in the latest reset mail</source>
        <translation>Dieser Code ist nicht richtig: Verwenden Sie den aus der neuesten E-Mail zum Zurücksetzen</translation>
    </message>
    <message>
        <source>This code has been used already: ask for a new reset mail</source>
        <translation>Dieser Code wurde bereits verwendet: Fordern Sie eine neue E-Mail zum Zurücksetzen an</translation>
    </message>
    <message>
        <source>This code has expired: ask for a new reset mail</source>
        <translation>Dieser Code ist abgelaufen: Fordern Sie eine neue E-Mail zum Zurücksetzen an</translation>
    </message>
    <message>
        <source>Failed to change password</source>
        <translation>Das Passwort konnte nicht geändert werden</translation>
    </message>
    <message>
        <source>No mail is sent from here: the message, with its code, is in %1</source>
        <translation>Von hier wird keine E-Mail verschickt: Die Nachricht mit dem Code liegt in %1</translation>
    </message>
</context>
<context>
    <name>BreachCheck</name>
    <message>
        <source>the breach service gave an empty answer</source>
        <translation>der Datenleck-Dienst hat leer geantwortet</translation>
    </message>
    <message>
        <source>the breach service gave an answer that is not a list of suffixes</source>
        <translation>die Antwort des Datenleck-Dienstes ist keine Liste von Suffixen</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>the breach service could not answer in time (the check stops after %1)</source>
        <translation>der Datenleck-Dienst hat nicht rechtzeitig geantwortet (die Prüfung endet nach %1)</translation>
    </message>
    <message>
        <source>the breach check was stopped</source>
        <translation>die Prüfung auf Datenlecks wurde abgebrochen</translation>
    </message>
    <message>
        <source>the breach service could not be reached (%1)</source>
        <translation>der Datenleck-Dienst ist nicht erreichbar (%1)</translation>
    </message>
    <message>
        <source>the breach service answered HTTP %1</source>
        <translation>der Datenleck-Dienst antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>the breach service&apos;s address is not a valid address</source>
        <translation>die Adresse des Datenleck-Dienstes ist keine gültige Adresse</translation>
    </message>
    <message>
        <source>the breach service&apos;s address must start with https://</source>
        <translation>die Adresse des Datenleck-Dienstes muss mit https:// beginnen</translation>
    </message>
    <message>
        <source>the breach service&apos;s address cannot have a query or a fragment</source>
        <translation>die Adresse des Datenleck-Dienstes darf weder Abfrage noch Fragment enthalten</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>entry</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>weak (%1)</source>
        <translation>schwach (%1)</translation>
    </message>
    <message>
        <source>reused (%1)</source>
        <translation>mehrfach verwendet (%1)</translation>
    </message>
    <message>
        <source>1 other entry</source>
        <translation>1 anderer Eintrag</translation>
    </message>
    <message>
        <source>%1 other entries</source>
        <translation>%1 andere Einträge</translation>
    </message>
    <message>
        <source>breached (seen %1 time)</source>
        <translation>in Datenlecks (%1-mal gesehen)</translation>
    </message>
    <message>
        <source>breached (seen %1 times)</source>
        <translation>in Datenlecks (%1-mal gesehen)</translation>
    </message>
    <message>
        <source>Asking the breach service</source>
        <translation>Der Datenleck-Dienst wird gefragt</translation>
    </message>
    <message>
        <source>%1; %2 not checked</source>
        <translation>%1; %2 nicht geprüft</translation>
    </message>
    <message>
        <source>password was</source>
        <translation>Passwort wurde</translation>
    </message>
    <message>
        <source>passwords were</source>
        <translation>Passwörter wurden</translation>
    </message>
    <message>
        <source>%1 with a password: %2 weak, %3 reused</source>
        <translation>%1 mit Passwort: %2 schwach, %3 mehrfach verwendet</translation>
    </message>
    <message>
        <source>, %1 breached</source>
        <translation>, %1 in Datenlecks</translation>
    </message>
    <message>
        <source>; breaches not checked (--breaches asks the breach service)</source>
        <translation>; Datenlecks nicht geprüft (--breaches fragt den Datenleck-Dienst)</translation>
    </message>
    <message>
        <source>the breach check did not finish: %1</source>
        <translation>die Prüfung auf Datenlecks wurde nicht abgeschlossen: %1</translation>
    </message>
    <message>
        <source>--format takes auto, keepass-csv, keepass-xml, bitwarden-json, chrome-csv, firefox-csv or quillbox-backup</source>
        <translation>--format erwartet auto, keepass-csv, keepass-xml, bitwarden-json, chrome-csv, firefox-csv oder quillbox-backup</translation>
    </message>
    <message>
        <source>%1: %2; nothing was imported</source>
        <translation>%1: %2; es wurde nichts importiert</translation>
    </message>
    <message>
        <source>Passphrase of the backup: </source>
        <translation>Passphrase der Sicherung: </translation>
    </message>
    <message>
        <source>backup passphrase</source>
        <translation>Passphrase der Sicherung</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the backup&apos;s passphrase is wrong, or the file was changed</source>
        <translation>die Passphrase der Sicherung ist falsch, oder die Datei wurde verändert</translation>
    </message>
    <message>
        <source>%1 (%2): %3 to import</source>
        <translation>%1 (%2): %3 zu importieren</translation>
    </message>
    <message>
        <source>, %1 of them possible duplicates (same site and username, another password)</source>
        <translation>, davon %1 mögliche Duplikate (gleiche Website und gleicher Benutzername, anderes Passwort)</translation>
    </message>
    <message>
        <source>; %1 skipped: %2</source>
        <translation>; %1 übersprungen: %2</translation>
    </message>
    <message>
        <source>  import  %1: %2, %3%4</source>
        <translation>  Import     %1: %2, %3%4</translation>
    </message>
    <message>
        <source> (possible duplicate)</source>
        <translation> (mögliches Duplikat)</translation>
    </message>
    <message>
        <source>  skip    %1: %2%3</source>
        <translation>  Auslassen  %1: %2%3</translation>
    </message>
    <message>
        <source>Importing</source>
        <translation>Import läuft</translation>
    </message>
    <message>
        <source>the import stopped after %1 of %2 entries (%3); running it again imports the rest</source>
        <translation>der Import brach nach %1 von %2 Einträgen ab (%3); ein erneuter Aufruf importiert den Rest</translation>
    </message>
    <message>
        <source>Imported %1</source>
        <translation>%1 importiert</translation>
    </message>
    <message>
        <source> (%1 possible duplicates)</source>
        <translation> (%1 mögliche Duplikate)</translation>
    </message>
    <message>
        <source>; skipped %1</source>
        <translation>; %1 übersprungen</translation>
    </message>
    <message>
        <source>Looking up the icons of %1 (the entries are in: Ctrl+C stops only this)...</source>
        <translation>Die Symbole von %1 werden gesucht (die Einträge sind gespeichert: Strg+C bricht nur dies ab)...</translation>
    </message>
    <message>
        <source>%1 already exists; --force replaces it</source>
        <translation>%1 existiert bereits; --force ersetzt die Datei</translation>
    </message>
    <message>
        <source>Passphrase for the backup: </source>
        <translation>Passphrase für die Sicherung: </translation>
    </message>
    <message>
        <source>Warning: %1 will hold your passwords in the clear.
</source>
        <translation>Warnung: %1 wird Ihre Passwörter im Klartext enthalten.
</translation>
    </message>
    <message>
        <source>%1; nothing was written</source>
        <translation>%1; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source> and is not in the export
</source>
        <translation> und ist nicht im Export
</translation>
    </message>
    <message>
        <source> and are not in the export
</source>
        <translation> und sind nicht im Export
</translation>
    </message>
    <message>
        <source>; --force replaces it</source>
        <translation>; --force ersetzt die Datei</translation>
    </message>
    <message>
        <source>Exported %1 to %2
</source>
        <translation>%1 nach %2 exportiert
</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source>the account was created, but its profile could not be written</source>
        <translation>das Konto wurde angelegt, aber sein Profil konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>reset-password needs either --email or --code</source>
        <translation>reset-password braucht entweder --email oder --code</translation>
    </message>
    <message>
        <source>Code from the mail: </source>
        <translation>Code aus der E-Mail: </translation>
    </message>
    <message>
        <source>New password: </source>
        <translation>Neues Passwort: </translation>
    </message>
    <message>
        <source>uid:             %1
e-mail:          %2
username:        %3
password length: %4
</source>
        <translation>UID:             %1
E-Mail:          %2
Benutzername:    %3
Passwortlänge:   %4
</translation>
    </message>
    <message>
        <source>
Accounts (passwords are read from standard input, or asked for without echo):
</source>
        <translation>
Konten (Passwörter kommen von der Standardeingabe oder werden verdeckt
abgefragt):
</translation>
    </message>
    <message>
        <source>create an account and its profile</source>
        <translation>ein Konto mit seinem Profil anlegen</translation>
    </message>
    <message>
        <source>sign in</source>
        <translation>anmelden</translation>
    </message>
    <message>
        <source>sign out</source>
        <translation>abmelden</translation>
    </message>
    <message>
        <source>send a password-reset mail</source>
        <translation>eine E-Mail zum Zurücksetzen senden</translation>
    </message>
    <message>
        <source>set a new password with the mail&apos;s code (both read
from standard input, or asked for without echo)</source>
        <translation>ein neues Passwort mit dem Code der E-Mail
setzen (beides von der Standardeingabe oder
verdeckt abgefragt)</translation>
    </message>
    <message>
        <source>the signed-in user</source>
        <translation>der angemeldete Benutzer</translation>
    </message>
    <message>
        <source>the code is never given as an argument: it is read from standard input</source>
        <translation>der Code wird nie als Argument übergeben: er kommt von der Standardeingabe</translation>
    </message>
    <message>
        <source>--data-dir needs a folder</source>
        <translation>--data-dir braucht einen Ordner</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>kein Befehl angegeben</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <source>--%1 needs a value</source>
        <translation>--%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>passwords are never given as arguments: they are read from standard input</source>
        <translation>Passwörter werden nie als Argumente übergeben: sie kommen von der Standardeingabe</translation>
    </message>
    <message>
        <source>%1 takes no option --%2</source>
        <translation>%1 kennt keine Option --%2</translation>
    </message>
    <message>
        <source>%1 takes no arguments</source>
        <translation>%1 nimmt keine Argumente</translation>
    </message>
    <message>
        <source>%1 needs exactly one argument</source>
        <translation>%1 braucht genau ein Argument</translation>
    </message>
    <message>
        <source>%1 needs --%2</source>
        <translation>%1 braucht --%2</translation>
    </message>
    <message>
        <source>Usage: quillbox-cli [--data-dir DIR] COMMAND [options]
</source>
        <translation>Aufruf: quillbox-cli [--data-dir ORDNER] BEFEHL [Optionen]
</translation>
    </message>
    <message>
        <source>deployment settings </source>
        <translation>Bereitstellungseinstellungen </translation>
    </message>
    <message>
        <source>Try &apos;quillbox-cli --help&apos;.
</source>
        <translation>Siehe „quillbox-cli --help“.
</translation>
    </message>
    <message>
        <source>the entry could not be saved</source>
        <translation>der Eintrag konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>no %1 on standard input</source>
        <translation>%1 fehlt auf der Standardeingabe</translation>
    </message>
    <message>
        <source>no %1 given</source>
        <translation>%1 wurde nicht eingegeben</translation>
    </message>
    <message>
        <source>Repeat it: </source>
        <translation>Wiederholen: </translation>
    </message>
    <message>
        <source>the two %1s differ</source>
        <translation>die beiden Eingaben (%1) stimmen nicht überein</translation>
    </message>
    <message>
        <source>not signed in; run quillbox-cli login</source>
        <translation>nicht angemeldet; melden Sie sich mit quillbox-cli login an</translation>
    </message>
    <message>
        <source>1 entry could not be read</source>
        <translation>1 Eintrag konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 entries could not be read</source>
        <translation>%1 Einträge konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>A change of protection that was cut short could not be finished (%1); it is tried again next time.
</source>
        <translation>Eine abgebrochene Änderung des Schutzes konnte nicht abgeschlossen werden (%1); sie wird beim nächsten Mal erneut versucht.
</translation>
    </message>
    <message>
        <source>Turning protection off was begun on another device. It is finished here only by quillbox-cli vault unprotect; until then the entries it rewrote are not shown.
</source>
        <translation>Das Ausschalten des Schutzes wurde auf einem anderen Gerät begonnen. Hier schließt es nur quillbox-cli vault unprotect ab; bis dahin werden die Einträge, die es neu geschrieben hat, nicht angezeigt.
</translation>
    </message>
    <message>
        <source>The store says a change of protection is under way, but not in a form written with this vault&apos;s key: it is ignored, and nothing was rewritten.
</source>
        <translation>Der Speicher meldet eine laufende Änderung des Schutzes, aber nicht in einer mit dem Schlüssel dieses Tresors geschriebenen Form: sie wird übergangen, und nichts wurde neu geschrieben.
</translation>
    </message>
    <message>
        <source>Rewriting the entries</source>
        <translation>Die Einträge werden neu geschrieben</translation>
    </message>
    <message>
        <source>Passphrase: </source>
        <translation>Passphrase: </translation>
    </message>
    <message>
        <source>the passphrase is wrong</source>
        <translation>die Passphrase ist falsch</translation>
    </message>
    <message>
        <source>the vault could not be loaded: </source>
        <translation>der Tresor konnte nicht geladen werden: </translation>
    </message>
    <message>
        <source>several entries have ids starting with %1</source>
        <translation>mehrere Einträge haben IDs, die mit %1 beginnen</translation>
    </message>
    <message>
        <source>no entry with id %1</source>
        <translation>kein Eintrag mit der ID %1</translation>
    </message>
    <message>
        <source>Strength: %1
</source>
        <translation>Stärke: %1
</translation>
    </message>
    <message>
        <source>passphrase</source>
        <translation>Passphrase</translation>
    </message>
    <message>
        <source>password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>--site and --username must not be empty</source>
        <translation>--site und --username dürfen nicht leer sein</translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation>Passwort für %1: </translation>
    </message>
    <message>
        <source>the password is empty</source>
        <translation>das Passwort ist leer</translation>
    </message>
    <message>
        <source>Looking up the icon of %1...</source>
        <translation>Das Symbol von %1 wird gesucht...</translation>
    </message>
    <message>
        <source>No matching passwords
</source>
        <translation>Keine passenden Passwörter
</translation>
    </message>
    <message>
        <source>No passwords yet!
</source>
        <translation>Noch keine Passwörter!
</translation>
    </message>
    <message>
        <source>the site and the username must not be empty</source>
        <translation>Website und Benutzername dürfen nicht leer sein</translation>
    </message>
    <message>
        <source>the entry could not be deleted</source>
        <translation>der Eintrag konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>the length must be a whole number from 8 to 99</source>
        <translation>die Länge muss eine ganze Zahl von 8 bis 99 sein</translation>
    </message>
    <message>
        <source>the length could not be stored</source>
        <translation>die Länge konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>
Vault:
</source>
        <translation>
Tresor:
</translation>
    </message>
    <message>
        <source>every entry</source>
        <translation>alle Einträge</translation>
    </message>
    <message>
        <source>entries whose site, username or note match</source>
        <translation>Einträge, deren Website, Benutzername oder
Notiz passt</translation>
    </message>
    <message>
        <source>one entry; the password only with --reveal</source>
        <translation>ein Eintrag; das Passwort nur mit --reveal</translation>
    </message>
    <message>
        <source>delete an entry</source>
        <translation>einen Eintrag löschen</translation>
    </message>
    <message>
        <source>print a new password of your length</source>
        <translation>ein neues Passwort Ihrer Länge ausgeben</translation>
    </message>
    <message>
        <source>the length of generated passwords, 8 to 99</source>
        <translation>die Länge erzeugter Passwörter, 8 bis 99</translation>
    </message>
    <message>
        <source>******** (--reveal shows it)</source>
        <translation>******** (--reveal zeigt es)</translation>
    </message>
    <message>
        <source>Password health:
</source>
        <translation>Passwortzustand:
</translation>
    </message>
    <message>
        <source>not confirmed; run it at a terminal, or add --yes</source>
        <translation>nicht bestätigt; rufen Sie es in einem Terminal auf oder geben Sie --yes an</translation>
    </message>
    <message>
        <source> Type yes to go on: </source>
        <translation> Geben Sie yes ein, um fortzufahren: </translation>
    </message>
    <message>
        <source>not confirmed; nothing was changed</source>
        <translation>nicht bestätigt; es wurde nichts geändert</translation>
    </message>
    <message>
        <source>vault takes one of: %1</source>
        <translation>vault erwartet eines von: %1</translation>
    </message>
    <message>
        <source>nothing to accept: this device knows the vault as it stands</source>
        <translation>nichts zu bestätigen: dieses Gerät kennt den Tresor so, wie er ist</translation>
    </message>
    <message>
        <source>The store shows this vault without the protection this device saw. Accept that it was turned off elsewhere, and store new entries readable to whoever can read the store?</source>
        <translation>Der Speicher zeigt diesen Tresor ohne den Schutz, den dieses Gerät kannte. Bestätigen, dass er anderswo ausgeschaltet wurde, und neue Einträge lesbar für jeden speichern, der den Speicher lesen kann?</translation>
    </message>
    <message>
        <source>This device no longer expects the vault to be protected.
</source>
        <translation>Dieses Gerät erwartet den Tresor nicht mehr geschützt.
</translation>
    </message>
    <message>
        <source>protected
</source>
        <translation>geschützt
</translation>
    </message>
    <message>
        <source>not protected
</source>
        <translation>nicht geschützt
</translation>
    </message>
    <message>
        <source>a change of protection was cut short; it finishes at the next unlock
</source>
        <translation>eine Änderung des Schutzes wurde abgebrochen; sie wird beim nächsten Entsperren abgeschlossen
</translation>
    </message>
    <message>
        <source>the vault is already protected</source>
        <translation>der Tresor ist bereits geschützt</translation>
    </message>
    <message>
        <source>New passphrase: </source>
        <translation>Neue Passphrase: </translation>
    </message>
    <message>
        <source>Your recovery code (shown once; keep it where you keep important papers;
without it and the passphrase the vault cannot be opened):
</source>
        <translation>Ihr Wiederherstellungscode (nur jetzt angezeigt; bewahren Sie ihn bei Ihren
wichtigen Unterlagen auf; ohne ihn und die Passphrase lässt sich der Tresor
nicht öffnen):
</translation>
    </message>
    <message>
        <source>The vault is protected.
</source>
        <translation>Der Tresor ist geschützt.
</translation>
    </message>
    <message>
        <source>the vault is not protected</source>
        <translation>der Tresor ist nicht geschützt</translation>
    </message>
    <message>
        <source>Turning protection off had been cut short and is now finished: the vault is no longer protected.
</source>
        <translation>Das abgebrochene Ausschalten des Schutzes ist jetzt abgeschlossen: der Tresor ist nicht mehr geschützt.
</translation>
    </message>
    <message>
        <source>Turn protection off? Every entry is rewritten readable to whoever can read the store.</source>
        <translation>Schutz ausschalten? Jeder Eintrag wird lesbar für jeden neu geschrieben, der den Speicher lesen kann.</translation>
    </message>
    <message>
        <source>The vault is no longer protected.
</source>
        <translation>Der Tresor ist nicht mehr geschützt.
</translation>
    </message>
    <message>
        <source>Recovery code: </source>
        <translation>Wiederherstellungscode: </translation>
    </message>
    <message>
        <source>recovery code</source>
        <translation>Wiederherstellungscode</translation>
    </message>
    <message>
        <source>the recovery code is wrong</source>
        <translation>der Wiederherstellungscode ist falsch</translation>
    </message>
    <message>
        <source>The passphrase is changed.
</source>
        <translation>Die Passphrase wurde geändert.
</translation>
    </message>
    <message>
        <source>
Protection with a passphrase that never leaves this device:
</source>
        <translation>
Schutz mit einer Passphrase, die dieses Gerät nie verlässt:
</translation>
    </message>
    <message>
        <source>whether the vault is protected</source>
        <translation>ob der Tresor geschützt ist</translation>
    </message>
    <message>
        <source>protect it: reads a new passphrase, prints the
recovery code once, and rewrites every entry</source>
        <translation>schützen: liest eine neue Passphrase, zeigt
einmal den Wiederherstellungscode und schreibt
jeden Eintrag neu</translation>
    </message>
    <message>
        <source>back to unprotected (reads the passphrase)</source>
        <translation>zurück zu ungeschützt (liest die Passphrase)</translation>
    </message>
    <message>
        <source>reads the passphrase, then the new one</source>
        <translation>liest die Passphrase, dann die neue</translation>
    </message>
    <message>
        <source>reads the recovery code, then a new passphrase</source>
        <translation>liest den Wiederherstellungscode, dann eine
neue Passphrase</translation>
    </message>
    <message>
        <source>Moving in and out:
</source>
        <translation>Import und Export:
</translation>
    </message>
    <message>
        <source>add the entries of another manager&apos;s or a browser&apos;s
export; F is auto (the default), keepass-csv,
keepass-xml, bitwarden-json, chrome-csv, firefox-csv
or quillbox-backup (whose passphrase is read).
--dry-run shows what would be imported</source>
        <translation>die Einträge aus dem Export eines anderen
Passwortmanagers oder Browsers hinzufügen;
F ist auto (die Vorgabe), keepass-csv,
keepass-xml, bitwarden-json, chrome-csv,
firefox-csv oder quillbox-backup (dessen
Passphrase gelesen wird). --dry-run zeigt,
was importiert würde</translation>
    </message>
    <message>
        <source>%1: %2 of %3</source>
        <translation>%1: %2 von %3</translation>
    </message>
    <message>
        <source>the vault was locked before its recovery code could be shown</source>
        <translation>der Tresor wurde gesperrt, bevor sein Wiederherstellungscode angezeigt werden konnte</translation>
    </message>
    <message>
        <source>
While the vault is protected, the commands that read or write entries read the
passphrase first (a password they need comes on the next line of standard input).
add and edit read, each on its own line: the passphrase (of a protected vault),
the password (unless --generate; for edit with --password), then the one-time
code (with --otp).

An ID may be shortened to any prefix that only one entry has.
The data folder is --data-dir, else $QUILLBOX_DATA_DIR, else the app&apos;s own; the
deployment settings are the app&apos;s ($QUILLBOX_DEPLOYMENT).
Exit status: 0 success, 1 the operation failed, 2 a usage error.
</source>
        <translation>
Ist der Tresor geschützt, lesen die Befehle, die Einträge lesen oder schreiben,
zuerst die Passphrase (ein Passwort, das sie brauchen, kommt in der nächsten
Zeile der Standardeingabe).
add und edit lesen, jedes in einer eigenen Zeile: die Passphrase (eines
geschützten Tresors), das Passwort (außer mit --generate; bei edit mit
--password), dann den Einmalcode (mit --otp).

Eine ID darf auf jeden Anfang gekürzt werden, den nur ein Eintrag hat.
Der Datenordner ist --data-dir, sonst $QUILLBOX_DATA_DIR, sonst der der App; die
Bereitstellungseinstellungen sind die der App ($QUILLBOX_DEPLOYMENT).
Exit-Status: 0 Erfolg, 1 der Vorgang ist fehlgeschlagen, 2 ein Aufruffehler.
</translation>
    </message>
    <message>
        <source>one-time code setup</source>
        <translation>Einmalcode-Einrichtung</translation>
    </message>
    <message>
        <source>One-time code (otpauth:// URI or secret): </source>
        <translation>Einmalcode (otpauth://-URI oder Geheimnis): </translation>
    </message>
    <message>
        <source>--otp and --no-otp exclude each other</source>
        <translation>--otp und --no-otp schließen einander aus</translation>
    </message>
    <message>
        <source>entry %1 has no one-time code</source>
        <translation>Eintrag %1 hat keinen Einmalcode</translation>
    </message>
    <message>
        <source>the one-time code of entry %1 cannot be read: %2</source>
        <translation>der Einmalcode von Eintrag %1 ist nicht lesbar: %2</translation>
    </message>
    <message>
        <source>add an entry (its password from standard input,
or generated); prints its id. --otp reads
a one-time code&apos;s otpauth:// URI or secret</source>
        <translation>einen Eintrag hinzufügen (sein Passwort von
der Standardeingabe oder erzeugt); gibt seine
ID aus. --otp liest die otpauth://-URI oder das
Geheimnis eines Einmalcodes</translation>
    </message>
    <message>
        <source>change an entry; --password reads a new one,
--otp a one-time code, --no-otp removes it</source>
        <translation>einen Eintrag ändern; --password liest ein
neues Passwort, --otp einen Einmalcode,
--no-otp entfernt ihn</translation>
    </message>
    <message>
        <source>the entry&apos;s current one-time code; with --json
also its seconds left</source>
        <translation>der aktuelle Einmalcode des Eintrags; mit
--json auch seine restlichen Sekunden</translation>
    </message>
    <message>
        <source>no</source>
        <translation>nein</translation>
    </message>
    <message>
        <source>yes (--reveal shows it)</source>
        <translation>ja (--reveal zeigt ihn)</translation>
    </message>
    <message>
        <source>otp:</source>
        <translation>otp:</translation>
    </message>
    <message>
        <source>reused (an earlier password of 1 other entry)</source>
        <translation>mehrfach verwendet (ein früheres Passwort eines anderen Eintrags)</translation>
    </message>
    <message>
        <source>reused (an earlier password of %1 other entries)</source>
        <translation>mehrfach verwendet (ein früheres Passwort von %1 anderen Einträgen)</translation>
    </message>
    <message>
        <source>weak one-time code (a %1-bit key)</source>
        <translation>schwacher Einmalcode (ein %1-Bit-Schlüssel)</translation>
    </message>
    <message>
        <source>unreadable one-time code (%1)</source>
        <translation>unlesbarer Einmalcode (%1)</translation>
    </message>
    <message>
        <source>, %1 with a weak or unreadable one-time code</source>
        <translation>, %1 mit schwachem oder unlesbarem Einmalcode</translation>
    </message>
    <message>
        <source>the entries whose passwords are weak or reused
(also from other entries&apos; earlier passwords), or
whose one-time codes are weak or unreadable;
--breaches also asks the breach service, sending
only the first 5 hex digits of each password&apos;s
SHA-1 (exit 1 when it cannot be asked)</source>
        <translation>die Einträge mit schwachen oder mehrfach
verwendeten Passwörtern (auch aus früheren
Passwörtern anderer Einträge) oder mit schwachen
oder unlesbaren Einmalcodes; --breaches fragt
auch den Datenleck-Dienst und sendet dabei nur
die ersten 5 Hex-Ziffern des SHA-1 jedes
Passworts (Exit-Status 1, wenn er nicht
erreichbar ist)</translation>
    </message>
    <message>
        <source>  with %1
</source>
        <translation>  mit %1
</translation>
    </message>
    <message>
        <source>  not carried: %1
</source>
        <translation>  nicht übernommen: %1
</translation>
    </message>
    <message>
        <source>--format takes csv, keepass-xml, bitwarden-json or backup</source>
        <translation>--format erwartet csv, keepass-xml, bitwarden-json oder backup</translation>
    </message>
    <message>
        <source>write every entry to FILE (mode 0600): csv,
keepass-xml and bitwarden-json in the clear,
backup sealed with a passphrase read like other
secrets; --force replaces an existing FILE</source>
        <translation>alle Einträge in FILE schreiben (Modus 0600):
csv, keepass-xml und bitwarden-json im Klartext,
backup mit einer Passphrase versiegelt, die wie
andere Geheimnisse gelesen wird; --force ersetzt
eine bestehende Datei FILE</translation>
    </message>
</context>
<context>
    <name>DeleteDialog</name>
    <message>
        <source>Are you sure want to delete password?</source>
        <translation>Möchten Sie das Passwort wirklich löschen?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
</context>
<context>
    <name>DeploymentSettings</name>
    <message>
        <source>&quot;%1&quot; must be a non-empty string</source>
        <translation>„%1“ muss eine nicht leere Zeichenkette sein</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>Datei nicht vorhanden</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>not valid JSON (%1 at offset %2)</source>
        <translation>kein gültiges JSON (%1 an Position %2)</translation>
    </message>
    <message>
        <source>must hold one JSON object</source>
        <translation>muss genau ein JSON-Objekt enthalten</translation>
    </message>
    <message>
        <source>unknown setting &quot;%1&quot;</source>
        <translation>unbekannte Einstellung „%1“</translation>
    </message>
    <message>
        <source>incomplete Firebase settings: missing %1 (give all six, or none for the embedded default)</source>
        <translation>unvollständige Firebase-Einstellungen: es fehlt %1 (geben Sie alle sechs an oder keine für die eingebaute Vorgabe)</translation>
    </message>
    <message>
        <source>&quot;googleAuthHost&quot; must be a host name, as accounts.google.com, without a scheme</source>
        <translation>„googleAuthHost“ muss ein Hostname wie accounts.google.com sein, ohne Schema</translation>
    </message>
</context>
<context>
    <name>DrawerView</name>
    <message>
        <source>Password length</source>
        <translation>Passwortlänge</translation>
    </message>
    <message>
        <source>Password Length: </source>
        <translation>Passwortlänge: </translation>
    </message>
    <message>
        <source>Length of the auto generated password</source>
        <translation>Länge des automatisch erzeugten Passworts</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Save the length</source>
        <translation>Länge speichern</translation>
    </message>
    <message>
        <source>Edit the length</source>
        <translation>Länge bearbeiten</translation>
    </message>
    <message>
        <source>Password health</source>
        <translation>Passwortzustand</translation>
    </message>
    <message>
        <source>Password health, 1 issue</source>
        <translation>Passwortzustand, 1 Problem</translation>
    </message>
    <message>
        <source>Password health, %1 issues</source>
        <translation>Passwortzustand, %1 Probleme</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importieren…</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Protect with a passphrase…</source>
        <translation>Tresor schützen…</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Sperren</translation>
    </message>
    <message>
        <source>Change passphrase…</source>
        <translation>Passphrase ändern…</translation>
    </message>
    <message>
        <source>Turn off protection…</source>
        <translation>Schutz ausschalten…</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
</context>
<context>
    <name>EntryFields</name>
    <message>
        <source>Enter site/app</source>
        <translation>Website/App</translation>
    </message>
    <message>
        <source>Enter username/email</source>
        <translation>Benutzername/E-Mail</translation>
    </message>
    <message>
        <source>Copy username</source>
        <translation>Benutzernamen kopieren</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Copy password</source>
        <translation>Passwort kopieren</translation>
    </message>
    <message>
        <source>Generate a password</source>
        <translation>Passwort erzeugen</translation>
    </message>
    <message>
        <source>The entry was not saved.</source>
        <translation>Der Eintrag wurde nicht gespeichert.</translation>
    </message>
    <message>
        <source>Enter note (optional)</source>
        <translation>Notiz (optional)</translation>
    </message>
    <message>
        <source>Generate a password (Ctrl+G)</source>
        <translation>Passwort erzeugen (Strg+G)</translation>
    </message>
</context>
<context>
    <name>EntryMenu</name>
    <message>
        <source>View</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Copy username</source>
        <translation>Benutzernamen kopieren</translation>
    </message>
    <message>
        <source>Copy password</source>
        <translation>Passwort kopieren</translation>
    </message>
</context>
<context>
    <name>EntryPane</name>
    <message>
        <source>Select a password to see it here.</source>
        <translation>Wählen Sie ein Passwort aus, um es hier zu sehen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Strg+S</translation>
    </message>
</context>
<context>
    <name>FieldRules</name>
    <message>
        <source>Please enter an username</source>
        <translation>Bitte geben Sie einen Benutzernamen ein</translation>
    </message>
    <message>
        <source>Please enter an email</source>
        <translation>Bitte geben Sie eine E-Mail-Adresse ein</translation>
    </message>
    <message>
        <source>Please enter a valid email</source>
        <translation>Bitte geben Sie eine gültige E-Mail-Adresse ein</translation>
    </message>
    <message>
        <source>Please enter password</source>
        <translation>Bitte geben Sie ein Passwort ein</translation>
    </message>
    <message>
        <source>Password must be at least 6 characters long</source>
        <translation>Das Passwort muss mindestens 6 Zeichen lang sein</translation>
    </message>
    <message>
        <source>Please enter a passphrase</source>
        <translation>Bitte geben Sie eine Passphrase ein</translation>
    </message>
    <message>
        <source>The passphrase must be at least %1 characters long</source>
        <translation>Die Passphrase muss mindestens %1 Zeichen lang sein</translation>
    </message>
    <message>
        <source>The passphrases differ</source>
        <translation>Die Passphrasen stimmen nicht überein</translation>
    </message>
    <message>
        <source>Please enter the code from the mail</source>
        <translation>Bitte geben Sie den Code aus der E-Mail ein</translation>
    </message>
    <message>
        <source>The passwords differ</source>
        <translation>Die Passwörter stimmen nicht überein</translation>
    </message>
    <message>
        <source>Please enter email</source>
        <translation>Bitte geben Sie die E-Mail-Adresse ein</translation>
    </message>
    <message>
        <source>Please enter site/app name</source>
        <translation>Bitte geben Sie den Namen der Website/App ein</translation>
    </message>
    <message>
        <source>Please enter username (i.e., email, mobile no., etc)</source>
        <translation>Bitte geben Sie den Benutzernamen ein (z. B. E-Mail, Handynummer usw.)</translation>
    </message>
    <message>
        <source>Enter a whole number from %1 to %2.</source>
        <translation>Geben Sie eine ganze Zahl von %1 bis %2 ein.</translation>
    </message>
</context>
<context>
    <name>FileChooser</name>
    <message>
        <source>Up one folder</source>
        <translation>Einen Ordner nach oben</translation>
    </message>
    <message>
        <source>Up one folder (Backspace)</source>
        <translation>Einen Ordner nach oben (Rücktaste)</translation>
    </message>
    <message>
        <source>Folders and files in %1</source>
        <translation>Ordner und Dateien in %1</translation>
    </message>
    <message>
        <source>Folder %1</source>
        <translation>Ordner %1</translation>
    </message>
    <message>
        <source>No folders or files of this kind here.</source>
        <translation>Hier sind keine Ordner und keine Dateien dieser Art.</translation>
    </message>
    <message>
        <source>No folders or files to import here.</source>
        <translation>Hier sind keine Ordner und keine Dateien zum Importieren.</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>New folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>Name of the new folder</source>
        <translation>Name des neuen Ordners</translation>
    </message>
</context>
<context>
    <name>FileChooserState</name>
    <message>
        <source>Home</source>
        <translation>Persönlicher Ordner</translation>
    </message>
    <message>
        <source>%1 cannot be opened.</source>
        <translation>%1 kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>A file name cannot hold “%1”.</source>
        <translation>Ein Dateiname darf kein „%1“ enthalten.</translation>
    </message>
    <message>
        <source>“%1” cannot be a file name.</source>
        <translation>„%1“ kann kein Dateiname sein.</translation>
    </message>
    <message>
        <source>There is no file named “%1” here.</source>
        <translation>Hier gibt es keine Datei namens „%1“.</translation>
    </message>
    <message>
        <source>“%1” is a folder.</source>
        <translation>„%1“ ist ein Ordner.</translation>
    </message>
    <message>
        <source>“%1” already exists here.</source>
        <translation>„%1“ gibt es hier schon.</translation>
    </message>
    <message>
        <source>The folder “%1” could not be made here.</source>
        <translation>Der Ordner „%1“ konnte hier nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>FormField</name>
    <message>
        <source>Show password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Passwort verbergen</translation>
    </message>
</context>
<context>
    <name>HealthDialog</name>
    <message>
        <source>Password health</source>
        <translation>Passwortzustand</translation>
    </message>
    <message>
        <source>Your passwords could not be loaded, so their health is not known.</source>
        <translation>Ihre Passwörter konnten nicht geladen werden, daher ist ihr Zustand unbekannt.</translation>
    </message>
    <message>
        <source>Looking at your passwords…</source>
        <translation>Ihre Passwörter werden geprüft…</translation>
    </message>
    <message>
        <source>No passwords yet!</source>
        <translation>Noch keine Passwörter!</translation>
    </message>
    <message>
        <source>None of your %1 passwords is weak, reused or known from a breach.</source>
        <translation>Keines Ihrer %1 Passwörter ist schwach, mehrfach verwendet oder aus einem Datenleck bekannt.</translation>
    </message>
    <message>
        <source>%1 of %2 passwords need attention.</source>
        <translation>Handlungsbedarf bei %1 von %2 Passwörtern.</translation>
    </message>
    <message>
        <source>Check for passwords found in known breaches?</source>
        <translation>Nach Passwörtern aus bekannten Datenlecks suchen?</translation>
    </message>
    <message>
        <source>For each password, Quillbox sends only the first 5 characters of its SHA-1 hash to %1. The service answers with every breached hash that starts with them, and the match is made on this device: your passwords and their whole hashes never leave it.</source>
        <translation>Für jedes Passwort sendet Quillbox nur die ersten 5 Zeichen seines SHA-1-Hashwerts an %1. Der Dienst antwortet mit allen Hashwerten aus Datenlecks, die so beginnen, und der Abgleich geschieht auf diesem Gerät: Ihre Passwörter und ihre vollständigen Hashwerte verlassen es nie.</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Nicht jetzt</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Prüfen</translation>
    </message>
    <message>
        <source>Breaches are not checked.</source>
        <translation>Datenlecks werden nicht geprüft.</translation>
    </message>
    <message>
        <source>Check for breaches</source>
        <translation>Auf Datenlecks prüfen</translation>
    </message>
    <message>
        <source>Check again</source>
        <translation>Erneut prüfen</translation>
    </message>
    <message>
        <source>Turn off</source>
        <translation>Ausschalten</translation>
    </message>
    <message>
        <source>Checking against known breaches</source>
        <translation>Abgleich mit bekannten Datenlecks</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Weak</source>
        <translation>Schwach</translation>
    </message>
    <message>
        <source>Reused</source>
        <translation>Mehrfach</translation>
    </message>
    <message>
        <source>Breached</source>
        <translation>Geleakt</translation>
    </message>
    <message>
        <source>Nothing here.</source>
        <translation>Hier ist nichts.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>HealthState</name>
    <message>
        <source>Checking against known breaches…</source>
        <translation>Abgleich mit bekannten Datenlecks…</translation>
    </message>
    <message>
        <source>The breach check did not finish: %1. %2 not checked.</source>
        <translation>Die Prüfung auf Datenlecks wurde nicht abgeschlossen: %1. %2 nicht geprüft.</translation>
    </message>
    <message>
        <source>1 password was</source>
        <translation>1 Passwort wurde</translation>
    </message>
    <message>
        <source>%1 passwords were</source>
        <translation>%1 Passwörter wurden</translation>
    </message>
    <message>
        <source>Checked against known breaches.</source>
        <translation>Mit bekannten Datenlecks abgeglichen.</translation>
    </message>
    <message>
        <source>Found once in known breaches</source>
        <translation>Einmal in bekannten Datenlecks gefunden</translation>
    </message>
    <message>
        <source>Found %1 times in known breaches</source>
        <translation>%1-mal in bekannten Datenlecks gefunden</translation>
    </message>
    <message>
        <source>Same password as %1 and %2 more</source>
        <translation>Gleiches Passwort wie %1 und %2 weitere</translation>
    </message>
    <message>
        <source>Same password as %1</source>
        <translation>Gleiches Passwort wie %1</translation>
    </message>
    <message>
        <source>An earlier password of another entry</source>
        <translation>Ein früheres Passwort eines anderen Eintrags</translation>
    </message>
    <message>
        <source>An earlier password of %1 other entries</source>
        <translation>Ein früheres Passwort von %1 anderen Einträgen</translation>
    </message>
    <message>
        <source>Weak one-time code (a %1-bit key)</source>
        <translation>Schwacher Einmalcode (ein %1-Bit-Schlüssel)</translation>
    </message>
    <message>
        <source>One-time code cannot be read: %1</source>
        <translation>Einmalcode nicht lesbar: %1</translation>
    </message>
</context>
<context>
    <name>HomeHeader</name>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Quillbox</source>
        <translation>Quillbox</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Passwords</source>
        <translation>Passwörter</translation>
    </message>
</context>
<context>
    <name>HomeState</name>
    <message>
        <source>Username copied.</source>
        <translation>Benutzername kopiert.</translation>
    </message>
    <message>
        <source>Password copied. The clipboard clears in %1 s.</source>
        <translation>Passwort kopiert. Die Zwischenablage wird in %1 s geleert.</translation>
    </message>
    <message>
        <source>Password copied.</source>
        <translation>Passwort kopiert.</translation>
    </message>
</context>
<context>
    <name>ImportFormats</name>
    <message>
        <source>no password</source>
        <translation>kein Passwort</translation>
    </message>
    <message>
        <source>%1: the file holds more than %2 entries, more than one import takes (split it into files of at most %2 entries)</source>
        <translation>%1: die Datei enthält mehr als %2 Einträge, mehr als ein Import aufnimmt (teilen Sie sie in Dateien mit höchstens %2 Einträgen auf)</translation>
    </message>
    <message>
        <source>in the recycle bin</source>
        <translation>im Papierkorb</translation>
    </message>
    <message>
        <source>line %1</source>
        <translation>Zeile %1</translation>
    </message>
    <message>
        <source>line %1: the header has no column &quot;%2&quot; of the %3 layout</source>
        <translation>Zeile %1: der Kopfzeile fehlt die Spalte „%2“ des Formats %3</translation>
    </message>
    <message>
        <source>line %1: %2 fields where the header has %3</source>
        <translation>Zeile %1: %2 Felder, wo die Kopfzeile %3 hat</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>line %1: the file holds more values (over %2) than an export of %3 entries, the most one import takes</source>
        <translation>Zeile %1: die Datei enthält mehr Werte (über %2) als ein Export von %3 Einträgen, dem größten, den ein Import aufnimmt</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>the file is JSON but not an export this app reads</source>
        <translation>die Datei ist JSON, aber kein Export, den diese App liest</translation>
    </message>
    <message>
        <source>this Bitwarden export is encrypted; export the vault again as unencrypted JSON</source>
        <translation>dieser Bitwarden-Export ist verschlüsselt; exportieren Sie den Tresor erneut als unverschlüsseltes JSON</translation>
    </message>
    <message>
        <source>the file has no &quot;items&quot; list of a Bitwarden export</source>
        <translation>der Datei fehlt die Liste „items“ eines Bitwarden-Exports</translation>
    </message>
    <message>
        <source>item %1</source>
        <translation>Element %1</translation>
    </message>
    <message>
        <source>%1: not an object</source>
        <translation>%1: kein Objekt</translation>
    </message>
    <message>
        <source>not a login</source>
        <translation>keine Anmeldedaten</translation>
    </message>
    <message>
        <source>the backup holds no list of entries</source>
        <translation>die Sicherung enthält keine Liste von Einträgen</translation>
    </message>
    <message>
        <source>entry %1</source>
        <translation>Eintrag %1</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is larger than %2 MiB, too large for an export</source>
        <translation>%1 ist größer als %2 MiB, zu groß für einen Export</translation>
    </message>
    <message>
        <source>the file is XML but not a KeePass export</source>
        <translation>die Datei ist XML, aber kein KeePass-Export</translation>
    </message>
    <message>
        <source>the file is in none of the formats this app imports (KeePassXC CSV, KeePass XML, Bitwarden JSON, Chrome CSV, Firefox CSV, Quillbox backup)</source>
        <translation>die Datei hat keines der Formate, die diese App importiert (KeePassXC CSV, KeePass XML, Bitwarden JSON, Chrome CSV, Firefox CSV, Quillbox-Sicherung)</translation>
    </message>
    <message>
        <source>the file declares a document type (DTD), which is refused</source>
        <translation>die Datei deklariert einen Dokumenttyp (DTD), was abgelehnt wird</translation>
    </message>
    <message>
        <source>this is not a KeePass XML file</source>
        <translation>dies ist keine KeePass-XML-Datei</translation>
    </message>
    <message>
        <source>groups nest more than %1 deep</source>
        <translation>Gruppen sind tiefer als %1 Ebenen verschachtelt</translation>
    </message>
    <message>
        <source>a value is protected by the database&apos;s key (this XML was not made by an export); export the database as XML again</source>
        <translation>ein Wert ist mit dem Schlüssel der Datenbank geschützt (dieses XML stammt nicht aus einem Export); exportieren Sie die Datenbank erneut als XML</translation>
    </message>
    <message>
        <source>earlier passwords beyond the newest %1</source>
        <translation>frühere Passwörter über die neuesten %1 hinaus</translation>
    </message>
    <message>
        <source>linked field &quot;%1&quot;</source>
        <translation>verknüpftes Feld „%1“</translation>
    </message>
    <message>
        <source>passkey</source>
        <translation>Passkey</translation>
    </message>
    <message>
        <source>the file holds more values (over %1) than an export of %2 entries, the most one import takes</source>
        <translation>die Datei enthält mehr Werte (über %1) als ein Export von %2 Einträgen, dem größten, den ein Import aufnimmt</translation>
    </message>
    <message>
        <source>attachment</source>
        <translation>Anhang</translation>
    </message>
</context>
<context>
    <name>LoginPage</name>
    <message>
        <source>Login</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Quillbox</source>
        <translation>Quillbox</translation>
    </message>
    <message>
        <source>Sign in with Google</source>
        <translation>Mit Google anmelden</translation>
    </message>
    <message>
        <source>OR</source>
        <translation>ODER</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Enter you email</source>
        <translation>E-Mail-Adresse eingeben</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Enter you password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Enter reset code</source>
        <translation>Code zum Zurücksetzen eingeben</translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation>Passwort vergessen?</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Logging in...</source>
        <translation>Anmeldung läuft...</translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation>Noch kein Konto?</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Registrieren</translation>
    </message>
    <message>
        <source>Reset Password!</source>
        <translation>Passwort zurücksetzen</translation>
    </message>
    <message>
        <source>Enter username/email</source>
        <translation>E-Mail-Adresse</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
</context>
<context>
    <name>LoginPageState</name>
    <message>
        <source>The folder could not be opened</source>
        <translation>Der Ordner konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Google sign-in is not set up here: add your OAuth client as &quot;googleClientId&quot; in deployment.json.</source>
        <translation>Die Anmeldung mit Google ist hier nicht eingerichtet: Tragen Sie Ihren OAuth-Client als „googleClientId“ in deployment.json ein.</translation>
    </message>
</context>
<context>
    <name>MyApp</name>
    <message>
        <source>Quillbox</source>
        <translation>Quillbox</translation>
    </message>
</context>
<context>
    <name>OtpSetup</name>
    <message>
        <source>Enter an otpauth:// address, a steam:// address or a Base32 secret</source>
        <translation>Geben Sie eine otpauth://-Adresse, eine steam://-Adresse oder ein Base32-Geheimnis ein</translation>
    </message>
    <message>
        <source>The one-time code is longer than %1 characters</source>
        <translation>Der Einmalcode ist länger als %1 Zeichen</translation>
    </message>
    <message>
        <source>This is not a one-time code: enter an otpauth:// address, a steam:// address or a Base32 secret</source>
        <translation>Das ist kein Einmalcode: Geben Sie eine otpauth://-Adresse, eine steam://-Adresse oder ein Base32-Geheimnis ein</translation>
    </message>
    <message>
        <source>The code type &quot;%1&quot; is not supported: use totp or hotp</source>
        <translation>Die Codeart „%1“ wird nicht unterstützt: Verwenden Sie totp oder hotp</translation>
    </message>
    <message>
        <source>The address holds a % that is not followed by two hexadecimal digits</source>
        <translation>Die Adresse enthält ein %, auf das keine zwei Hexadezimalziffern folgen</translation>
    </message>
    <message>
        <source>The address holds characters that are not UTF-8</source>
        <translation>Die Adresse enthält Zeichen, die kein UTF-8 sind</translation>
    </message>
    <message>
        <source>The parameter &quot;%1&quot; is given twice</source>
        <translation>Der Parameter „%1“ ist doppelt angegeben</translation>
    </message>
    <message>
        <source>The address has no secret</source>
        <translation>Die Adresse enthält kein Geheimnis</translation>
    </message>
    <message>
        <source>The secret is not Base32: it may hold only the letters A to Z and the digits 2 to 7, with = at its end</source>
        <translation>Das Geheimnis ist kein Base32: Es darf nur die Buchstaben A bis Z und die Ziffern 2 bis 7 enthalten, mit = am Ende</translation>
    </message>
    <message>
        <source>The secret is cut short: its last group of Base32 characters is incomplete</source>
        <translation>Das Geheimnis ist abgeschnitten: Seine letzte Gruppe von Base32-Zeichen ist unvollständig</translation>
    </message>
    <message>
        <source>The algorithm &quot;%1&quot; is not supported: use SHA1, SHA256 or SHA512</source>
        <translation>Der Algorithmus „%1“ wird nicht unterstützt: Verwenden Sie SHA1, SHA256 oder SHA512</translation>
    </message>
    <message>
        <source>The number of digits must be %1 to %2, not &quot;%3&quot;</source>
        <translation>Die Anzahl der Ziffern muss %1 bis %2 sein, nicht „%3“</translation>
    </message>
    <message>
        <source>The period must be a whole number of seconds from %1 to %2, not &quot;%3&quot;</source>
        <translation>Der Zeitraum muss eine ganze Zahl von Sekunden von %1 bis %2 sein, nicht „%3“</translation>
    </message>
    <message>
        <source>The counter must be a whole number, not &quot;%1&quot;</source>
        <translation>Der Zähler muss eine ganze Zahl sein, nicht „%1“</translation>
    </message>
    <message>
        <source>A counter-based (hotp) address must give its counter</source>
        <translation>Eine zählerbasierte Adresse (hotp) muss ihren Zähler angeben</translation>
    </message>
    <message>
        <source>The encoder &quot;%1&quot; is not supported: only steam is</source>
        <translation>Die Kodierung „%1“ wird nicht unterstützt: nur steam</translation>
    </message>
    <message>
        <source>This counter-based (HOTP) code is kept, but its codes are not shown</source>
        <translation>Dieser zählerbasierte Einmalcode (HOTP) wird aufbewahrt, seine Codes werden aber nicht angezeigt</translation>
    </message>
</context>
<context>
    <name>PasswordForm</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Strg+S</translation>
    </message>
</context>
<context>
    <name>PasswordFormState</name>
    <message>
        <source>Add New Password</source>
        <translation>Passwort hinzufügen</translation>
    </message>
    <message>
        <source>Update Password</source>
        <translation>Passwort bearbeiten</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
</context>
<context>
    <name>PasswordStrength</name>
    <message>
        <source>Weak</source>
        <translation>Schwach</translation>
    </message>
    <message>
        <source>Fair</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Gut</translation>
    </message>
    <message>
        <source>Strong</source>
        <translation>Stark</translation>
    </message>
</context>
<context>
    <name>Quillbox</name>
    <message>
        <source>the user interface could not be loaded</source>
        <translation>die Benutzeroberfläche konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>deployment settings %1</source>
        <translation>Bereitstellungseinstellungen %1</translation>
    </message>
</context>
<context>
    <name>ResetCodeDialog</name>
    <message>
        <source>Choose a new password</source>
        <translation>Neues Passwort wählen</translation>
    </message>
    <message>
        <source>Code from the mail</source>
        <translation>Code aus der E-Mail</translation>
    </message>
    <message>
        <source>As it is in the mail</source>
        <translation>Wie in der E-Mail</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Repeat the new password</source>
        <translation>Neues Passwort wiederholen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Changing...</source>
        <translation>Wird geändert...</translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Strg+F</translation>
    </message>
    <message>
        <source>Search the passwords</source>
        <translation>Die Passwörter durchsuchen</translation>
    </message>
    <message>
        <source>Escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Clear the search; cancel an edit; close a dialog</source>
        <translation>Die Suche leeren; eine Bearbeitung abbrechen; einen Dialog schließen</translation>
    </message>
    <message>
        <source>Down, Up</source>
        <translation>Pfeil nach unten, nach oben</translation>
    </message>
    <message>
        <source>Move from the search into the list, and through it</source>
        <translation>Von der Suche in die Liste wechseln und durch sie gehen</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>Open the selected entry; in a form, what its main button does</source>
        <translation>Den ausgewählten Eintrag öffnen; in einem Formular dasselbe wie seine Hauptschaltfläche</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Strg+N</translation>
    </message>
    <message>
        <source>Add a password</source>
        <translation>Ein Passwort hinzufügen</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Strg+B</translation>
    </message>
    <message>
        <source>Copy the selected entry&apos;s username</source>
        <translation>Den Benutzernamen des ausgewählten Eintrags kopieren</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Strg+C</translation>
    </message>
    <message>
        <source>Copy the selected entry&apos;s password</source>
        <translation>Das Passwort des ausgewählten Eintrags kopieren</translation>
    </message>
    <message>
        <source>Delete the selected entry (after asking)</source>
        <translation>Den ausgewählten Eintrag löschen (nach Rückfrage)</translation>
    </message>
    <message>
        <source>Menu, Shift+F10</source>
        <translation>Menütaste, Umschalt+F10</translation>
    </message>
    <message>
        <source>Open the selected entry&apos;s menu</source>
        <translation>Das Menü des ausgewählten Eintrags öffnen</translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation>Strg+G</translation>
    </message>
    <message>
        <source>Generate a password (while editing)</source>
        <translation>Ein Passwort erzeugen (beim Bearbeiten)</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Strg+S</translation>
    </message>
    <message>
        <source>Save the entry</source>
        <translation>Den Eintrag speichern</translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation>Strg+Umschalt+L</translation>
    </message>
    <message>
        <source>Lock the vault (when it has a passphrase)</source>
        <translation>Den Tresor sperren (wenn er eine Passphrase hat)</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Strg+L</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>Show this list</source>
        <translation>Diese Liste anzeigen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Entf</translation>
    </message>
</context>
<context>
    <name>SignUpPage</name>
    <message>
        <source>Sign Up</source>
        <translation>Registrieren</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Enter your username</source>
        <translation>Benutzernamen eingeben</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>E-Mail-Adresse eingeben</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Already have an account?</source>
        <translation>Sie haben schon ein Konto?</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmelden</translation>
    </message>
</context>
<context>
    <name>SignUpPageState</name>
    <message>
        <source>Creating account...</source>
        <translation>Konto wird erstellt...</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>Registrieren</translation>
    </message>
</context>
<context>
    <name>StrengthMeter</name>
    <message>
        <source>Strength: %1</source>
        <translation>Stärke: %1</translation>
    </message>
    <message>
        <source>Password strength: %1</source>
        <translation>Passwortstärke: %1</translation>
    </message>
</context>
<context>
    <name>TransferDialog</name>
    <message>
        <source>Import passwords</source>
        <translation>Passwörter importieren</translation>
    </message>
    <message>
        <source>Export passwords</source>
        <translation>Passwörter exportieren</translation>
    </message>
    <message>
        <source>Import passwords from a file</source>
        <translation>Passwörter aus einer Datei importieren</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Export passwords to a file</source>
        <translation>Passwörter in eine Datei exportieren</translation>
    </message>
    <message>
        <source>KeePass XML (*.xml)</source>
        <translation>KeePass XML (*.xml)</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Reading the file…</source>
        <translation>Die Datei wird gelesen…</translation>
    </message>
    <message>
        <source>Passphrase of the backup</source>
        <translation>Passphrase der Sicherung</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>KeePass XML</source>
        <translation>KeePass XML</translation>
    </message>
    <message>
        <source>Encrypted backup</source>
        <translation>Verschlüsselte Sicherung</translation>
    </message>
    <message>
        <source>Browsers and other password managers import this file.</source>
        <translation>Browser und andere Passwortmanager können diese Datei importieren.</translation>
    </message>
    <message>
        <source>KeePass, KeePassXC and the managers that read their files import this file.</source>
        <translation>KeePass, KeePassXC und Programme, die deren Dateien lesen, können diese Datei importieren.</translation>
    </message>
    <message>
        <source>Every entry, sealed with a passphrase. Import it into Quillbox to restore them; without the passphrase nobody can read it, not even you.</source>
        <translation>Alle Einträge, mit einer Passphrase versiegelt. Importieren Sie die Datei in Quillbox, um sie wiederherzustellen; ohne die Passphrase kann niemand sie lesen, nicht einmal Sie.</translation>
    </message>
    <message>
        <source>This file holds your passwords in the clear: anyone who can read it can read them. Keep it somewhere safe and delete it when you are done.</source>
        <translation>Diese Datei enthält Ihre Passwörter im Klartext: Wer sie lesen kann, kann auch Ihre Passwörter lesen. Bewahren Sie sie sicher auf und löschen Sie sie, wenn Sie fertig sind.</translation>
    </message>
    <message>
        <source>Passphrase for the backup</source>
        <translation>Passphrase für die Sicherung</translation>
    </message>
    <message>
        <source>At least 10 characters</source>
        <translation>Mindestens 10 Zeichen</translation>
    </message>
    <message>
        <source>Repeat the passphrase</source>
        <translation>Passphrase wiederholen</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 existiert bereits. Ersetzen?</translation>
    </message>
    <message>
        <source>Importing the entries</source>
        <translation>Die Einträge werden importiert</translation>
    </message>
    <message>
        <source>Exporting the entries</source>
        <translation>Die Einträge werden exportiert</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Working...</source>
        <translation>Bitte warten...</translation>
    </message>
    <message>
        <source>Import from a file</source>
        <translation>Datei importieren</translation>
    </message>
    <message>
        <source>Export to a file</source>
        <translation>In eine Datei exportieren</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Exports (*.csv *.xml *.json *.backup)</source>
        <translation>Exporte (*.csv *.xml *.json *.backup)</translation>
    </message>
    <message>
        <source>Quillbox backup (*.backup *.json)</source>
        <translation>Quillbox-Sicherung (*.backup *.json)</translation>
    </message>
</context>
<context>
    <name>TransferDialogState</name>
    <message>
        <source>1 entry</source>
        <translation>1 Eintrag</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>The vault is not open.</source>
        <translation>Der Tresor ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>Your vault is still loading. Try again in a moment.</source>
        <translation>Ihr Tresor wird noch geladen. Versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>Your vault could not be loaded, so it cannot take part in an import or an export. Try again later.</source>
        <translation>Ihr Tresor konnte nicht geladen werden und kann daher weder importieren noch exportieren. Versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <source>%1. Nothing was imported.</source>
        <translation>%1. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>%1 to import</source>
        <translation>%1 zu importieren</translation>
    </message>
    <message>
        <source>, %1 of them possible duplicates (same site and username, another password)</source>
        <translation>, davon %1 mögliche Duplikate (gleiche Website und gleicher Benutzername, anderes Passwort)</translation>
    </message>
    <message>
        <source>. Skipped: %1</source>
        <translation>. Übersprungen: %1</translation>
    </message>
    <message>
        <source>(no username)</source>
        <translation>(kein Benutzername)</translation>
    </message>
    <message>
        <source> (possible duplicate)</source>
        <translation> (mögliches Duplikat)</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>Please enter the backup&apos;s passphrase</source>
        <translation>Bitte geben Sie die Passphrase der Sicherung ein</translation>
    </message>
    <message>
        <source>Wrong passphrase, or the file was changed</source>
        <translation>Falsche Passphrase, oder die Datei wurde verändert</translation>
    </message>
    <message>
        <source>the entries could not be encrypted</source>
        <translation>die Einträge konnten nicht verschlüsselt werden</translation>
    </message>
    <message>
        <source>The import stopped after %1 of %2 (%3). Import the file again to add the rest.</source>
        <translation>Der Import brach nach %1 von %2 ab (%3). Importieren Sie die Datei erneut, um den Rest hinzuzufügen.</translation>
    </message>
    <message>
        <source>Imported %1</source>
        <translation>%1 importiert</translation>
    </message>
    <message>
        <source>, %1 of them possible duplicates</source>
        <translation>, davon %1 mögliche Duplikate</translation>
    </message>
    <message>
        <source>Nothing was exported: %1.</source>
        <translation>Es wurde nichts exportiert: %1.</translation>
    </message>
    <message>
        <source>Nothing was exported: the backup could not be sealed.</source>
        <translation>Es wurde nichts exportiert: Die Sicherung konnte nicht versiegelt werden.</translation>
    </message>
    <message>
        <source>Exported %1 to %2.</source>
        <translation>%1 nach %2 exportiert.</translation>
    </message>
    <message>
        <source> %1 could not be read and is not in the file.</source>
        <translation> %1 konnte nicht gelesen werden und ist nicht in der Datei.</translation>
    </message>
    <message>
        <source> %1 could not be read and are not in the file.</source>
        <translation> %1 konnten nicht gelesen werden und sind nicht in der Datei.</translation>
    </message>
    <message>
        <source>Nothing was exported: the file dialog named no file.</source>
        <translation>Es wurde nichts exportiert: Der Dateidialog hat keine Datei genannt.</translation>
    </message>
</context>
<context>
    <name>UnlockPage</name>
    <message>
        <source>Unlock</source>
        <translation>Entsperren</translation>
    </message>
    <message>
        <source>Recover your vault</source>
        <translation>Tresor wiederherstellen</translation>
    </message>
    <message>
        <source>Your vault is locked</source>
        <translation>Ihr Tresor ist gesperrt</translation>
    </message>
    <message>
        <source>Enter the recovery code you saved when you protected the vault, and choose a new passphrase.</source>
        <translation>Geben Sie den Wiederherstellungscode ein, den Sie beim Schützen des Tresors gesichert haben, und wählen Sie eine neue Passphrase.</translation>
    </message>
    <message>
        <source>Enter your passphrase to open it.</source>
        <translation>Geben Sie Ihre Passphrase ein, um ihn zu öffnen.</translation>
    </message>
    <message>
        <source>Passphrase</source>
        <translation>Passphrase</translation>
    </message>
    <message>
        <source>Recovery code</source>
        <translation>Wiederherstellungscode</translation>
    </message>
    <message>
        <source>XXXX-XXXX-...</source>
        <translation>XXXX-XXXX-...</translation>
    </message>
    <message>
        <source>New passphrase</source>
        <translation>Neue Passphrase</translation>
    </message>
    <message>
        <source>Repeat the new passphrase</source>
        <translation>Neue Passphrase wiederholen</translation>
    </message>
    <message>
        <source>Finishing the change of protection</source>
        <translation>Die Änderung des Schutzes wird abgeschlossen</translation>
    </message>
    <message>
        <source>Set the new passphrase</source>
        <translation>Neue Passphrase festlegen</translation>
    </message>
    <message>
        <source>Unlocking...</source>
        <translation>Wird entsperrt...</translation>
    </message>
    <message>
        <source>Use the passphrase</source>
        <translation>Passphrase verwenden</translation>
    </message>
    <message>
        <source>Use recovery code</source>
        <translation>Wiederherstellungscode verwenden</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
</context>
<context>
    <name>UnlockPageState</name>
    <message>
        <source>The vault could not be opened. Try again.</source>
        <translation>Der Tresor konnte nicht geöffnet werden. Versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Please enter your passphrase</source>
        <translation>Bitte geben Sie Ihre Passphrase ein</translation>
    </message>
    <message>
        <source>Wrong passphrase</source>
        <translation>Falsche Passphrase</translation>
    </message>
    <message>
        <source>Please enter your recovery code</source>
        <translation>Bitte geben Sie Ihren Wiederherstellungscode ein</translation>
    </message>
    <message>
        <source>Wrong recovery code</source>
        <translation>Falscher Wiederherstellungscode</translation>
    </message>
</context>
<context>
    <name>VaultBackup</name>
    <message>
        <source>the backup cannot be read: %1</source>
        <translation>die Sicherung kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>it is not a Quillbox backup</source>
        <translation>die Datei ist keine Quillbox-Sicherung</translation>
    </message>
    <message>
        <source>it was written by a newer version of Quillbox</source>
        <translation>die Datei stammt von einer neueren Version von Quillbox</translation>
    </message>
    <message>
        <source>its key derivation or cipher is not one this version reads</source>
        <translation>ihre Schlüsselableitung oder Verschlüsselung kann diese Version nicht lesen</translation>
    </message>
    <message>
        <source>its key could not be derived</source>
        <translation>ihr Schlüssel konnte nicht abgeleitet werden</translation>
    </message>
</context>
<context>
    <name>VaultDialog</name>
    <message>
        <source>Protect with a passphrase</source>
        <translation>Tresor schützen</translation>
    </message>
    <message>
        <source>Change the passphrase</source>
        <translation>Passphrase ändern</translation>
    </message>
    <message>
        <source>Turn off protection</source>
        <translation>Schutz ausschalten</translation>
    </message>
    <message>
        <source>Your passphrase never leaves this device. Without it, or the recovery code shown next, nobody can read your vault, not even us: a lost passphrase with a lost recovery code means a lost vault.</source>
        <translation>Ihre Passphrase verlässt dieses Gerät nie. Ohne sie oder den Wiederherstellungscode, der als Nächstes angezeigt wird, kann niemand Ihren Tresor lesen, nicht einmal wir: Sind Passphrase und Wiederherstellungscode verloren, ist der Tresor verloren.</translation>
    </message>
    <message>
        <source>Every entry is rewritten so that it opens without the passphrase.</source>
        <translation>Jeder Eintrag wird neu geschrieben, sodass er sich ohne Passphrase öffnet.</translation>
    </message>
    <message>
        <source>Your entries stay as they are; only the passphrase that opens them changes.</source>
        <translation>Ihre Einträge bleiben, wie sie sind; nur die Passphrase, die sie öffnet, ändert sich.</translation>
    </message>
    <message>
        <source>Passphrase</source>
        <translation>Passphrase</translation>
    </message>
    <message>
        <source>New passphrase</source>
        <translation>Neue Passphrase</translation>
    </message>
    <message>
        <source>At least 10 characters</source>
        <translation>Mindestens 10 Zeichen</translation>
    </message>
    <message>
        <source>Repeat the passphrase</source>
        <translation>Passphrase wiederholen</translation>
    </message>
    <message>
        <source>The vault locked while your recovery code was on the screen, so that code no longer works. Here is a new one. </source>
        <translation>Der Tresor wurde gesperrt, während Ihr Wiederherstellungscode angezeigt wurde; dieser Code gilt daher nicht mehr. Hier ist ein neuer. </translation>
    </message>
    <message>
        <source>Your recovery code. Write it down or print it, and keep it where you keep important papers: it opens your vault if you forget the passphrase, and it is shown only now.</source>
        <translation>Ihr Wiederherstellungscode. Schreiben Sie ihn auf oder drucken Sie ihn aus und bewahren Sie ihn bei Ihren wichtigen Unterlagen auf: Er öffnet Ihren Tresor, wenn Sie die Passphrase vergessen, und wird nur jetzt angezeigt.</translation>
    </message>
    <message>
        <source>Recovery code</source>
        <translation>Wiederherstellungscode</translation>
    </message>
    <message>
        <source>I have saved my recovery code</source>
        <translation>Ich habe meinen Wiederherstellungscode gesichert</translation>
    </message>
    <message>
        <source>Tick &quot;I have saved my recovery code&quot; first</source>
        <translation>Setzen Sie zuerst das Häkchen bei „Ich habe meinen Wiederherstellungscode gesichert“</translation>
    </message>
    <message>
        <source>Rewriting your entries…</source>
        <translation>Ihre Einträge werden neu geschrieben…</translation>
    </message>
    <message>
        <source>Rewriting the entries</source>
        <translation>Die Einträge werden neu geschrieben</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Protect</source>
        <translation>Schützen</translation>
    </message>
    <message>
        <source>Turn off</source>
        <translation>Ausschalten</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Working...</source>
        <translation>Bitte warten...</translation>
    </message>
</context>
<context>
    <name>VaultDialogState</name>
    <message>
        <source>The change could not be finished. Every entry still opens; it finishes at the next unlock.</source>
        <translation>Die Änderung konnte nicht abgeschlossen werden. Alle Einträge lassen sich weiterhin öffnen; sie wird beim nächsten Entsperren abgeschlossen.</translation>
    </message>
    <message>
        <source>The change could not be made. Try again.</source>
        <translation>Die Änderung konnte nicht vorgenommen werden. Versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Please enter your passphrase</source>
        <translation>Bitte geben Sie Ihre Passphrase ein</translation>
    </message>
    <message>
        <source>Your passphrase is changed</source>
        <translation>Ihre Passphrase wurde geändert</translation>
    </message>
    <message>
        <source>Your vault is no longer protected</source>
        <translation>Ihr Tresor ist nicht mehr geschützt</translation>
    </message>
    <message>
        <source>Your new recovery code is in place</source>
        <translation>Ihr neuer Wiederherstellungscode gilt ab jetzt</translation>
    </message>
    <message>
        <source>Your vault is protected with your passphrase</source>
        <translation>Ihr Tresor ist mit Ihrer Passphrase geschützt</translation>
    </message>
    <message>
        <source>Wrong passphrase</source>
        <translation>Falsche Passphrase</translation>
    </message>
</context>
<context>
    <name>VaultImport</name>
    <message>
        <source>no address or title</source>
        <translation>keine Adresse und kein Titel</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>how many entries were skipped, and why</comment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>one-time code</source>
        <translation>Einmalcode</translation>
    </message>
    <message>
        <source>one-time codes</source>
        <translation>Einmalcodes</translation>
    </message>
    <message>
        <source>tagged entry</source>
        <translation>Eintrag mit Schlagwörtern</translation>
    </message>
    <message>
        <source>tagged entries</source>
        <translation>Einträge mit Schlagwörtern</translation>
    </message>
    <message>
        <source>custom field</source>
        <translation>eigenes Feld</translation>
    </message>
    <message>
        <source>custom fields</source>
        <translation>eigene Felder</translation>
    </message>
    <message>
        <source>earlier password</source>
        <translation>früheres Passwort</translation>
    </message>
    <message>
        <source>earlier passwords</source>
        <translation>frühere Passwörter</translation>
    </message>
    <message>
        <source>further address</source>
        <translation>weitere Adresse</translation>
    </message>
    <message>
        <source>further addresses</source>
        <translation>weitere Adressen</translation>
    </message>
</context>
<context>
    <name>VaultList</name>
    <message>
        <source>No passwords yet!</source>
        <translation>Noch keine Passwörter!</translation>
    </message>
    <message>
        <source>Your passwords could not be loaded. Nothing was changed; try again later.</source>
        <translation>Ihre Passwörter konnten nicht geladen werden. Es wurde nichts geändert; versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <source>1 entry could not be read and is not shown.</source>
        <translation>1 Eintrag konnte nicht gelesen werden und wird nicht angezeigt.</translation>
    </message>
    <message>
        <source>%1 entries could not be read and are not shown.</source>
        <translation>%1 Einträge konnten nicht gelesen werden und werden nicht angezeigt.</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Passwords</source>
        <translation>Passwörter</translation>
    </message>
    <message>
        <source>1 entry</source>
        <translation>1 Eintrag</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>Add password</source>
        <translation>Passwort hinzufügen</translation>
    </message>
    <message>
        <source>1 match</source>
        <translation>1 Treffer</translation>
    </message>
    <message numerus="yes">
        <source>%Ln matches</source>
        <translation>
            <numerusform>%Ln Treffer</numerusform>
            <numerusform>%Ln Treffer</numerusform>
        </translation>
    </message>
    <message>
        <source>Scroll through the passwords</source>
        <translation>Durch die Passwörter blättern</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>Add password (Ctrl+N)</source>
        <translation>Passwort hinzufügen (Strg+N)</translation>
    </message>
</context>
<context>
    <name>WaitingPage</name>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
</context>
</TS>
