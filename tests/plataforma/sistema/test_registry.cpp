/*
 * Checks where the program keeps its files and how registry-style keys are stored in Registro.ini
 * inside that folder. Both groups of tests share one fixture, which points TARVO_HOME at a
 * temporary folder; installFolder, installFile and Registry are then expected to work inside it.
 * Registry tests open a key first, since reads and writes act on the current key. Some compare the
 * file's exact bytes, others write with one object and read with another, or prepare the file
 * through IniFile as a hand edit would leave it.
 */
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Points TARVO_HOME at a temporary folder for the test and restores it afterwards.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // qgetenv returns an empty value both for an unset variable and for an empty one, so this
        // flag lets TearDown restore exactly the state that was there.
        had_ = qEnvironmentVariableIsSet("TARVO_HOME");
        old_ = qgetenv("TARVO_HOME");
        qputenv("TARVO_HOME", home_.path().toLocal8Bit());
    }
    void TearDown() override {
        if (had_)
            qputenv("TARVO_HOME", old_);
        else
            qunsetenv("TARVO_HOME");
    }
    // Canonical because the temporary folder may be reached through a symbolic link; comparisons
    // need the other side in the same form.
    QString home() const { return QDir(home_.path()).canonicalPath(); }

    QTemporaryDir home_;
    bool had_ = false;
    QByteArray old_;
};

using InstallFolder = HomeTest;

TEST_F(InstallFolder, TarvoHomeWinsAndIsCreated) {
    EXPECT_EQ(QDir(sys::installFolder()).canonicalPath(), home());
    const QString nested = home_.filePath("no/existia");
    // Neither "no" nor "existia" is there yet, so installFolder must create the parent levels as
    // well. The variable is read again on every call, so the change takes effect without a
    // restart.
    qputenv("TARVO_HOME", nested.toLocal8Bit());
    EXPECT_EQ(sys::installFolder(), QDir::cleanPath(nested));
    EXPECT_TRUE(QDir(nested).exists());
}

TEST_F(InstallFolder, WithoutTarvoHomeTheProgramFolderOrThePerUserFolder) {
    qunsetenv("TARVO_HOME");
    const QString own = QCoreApplication::applicationDirPath();
    // Which branch runs depends on the machine: a build folder is usually writable, an installed
    // program's folder often is not. The per-user folder is also created when it is chosen.
    if (QFileInfo(own).isWritable()) {
        EXPECT_EQ(sys::installFolder(), QDir::cleanPath(own));
    } else {
        const QString user = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        EXPECT_EQ(sys::installFolder(), QDir::cleanPath(user));
        EXPECT_TRUE(QDir(user).exists());
    }
}

TEST_F(InstallFolder, FileNamesWithWindowsSeparators) {
    // Callers pass names with Windows backslashes; each becomes a slash, and blanks in folder
    // names stay as they are.
    EXPECT_EQ(sys::installFile("Manuales\\M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf"),
              QDir(sys::installFolder()).filePath("Manuales/M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf"));
    EXPECT_EQ(sys::installFile("Ayuda\\Ayuda Tarvo\\default.htm"),
              QDir(sys::installFolder()).filePath("Ayuda/Ayuda Tarvo/default.htm"));
    EXPECT_EQ(sys::installFile("Rejillas.ini"), QDir(sys::installFolder()).filePath("Rejillas.ini"));
}

using RegistryTest = HomeTest;

// Written with a leading backslash as registry paths often are; the section name in the file does
// not have it.
const char *const kKey = "\\Software\\Norvane\\Kelvo SQL";

TEST_F(RegistryTest, KeysLiveInRegistroIniOfTheInstallFolder) {
    sys::Registry reg;
    EXPECT_EQ(reg.fileName(), sys::installFile("Registro.ini"));
    // The second argument says whether a missing key may be created. With false the open fails, no
    // key is current, and the write that follows is refused.
    EXPECT_FALSE(reg.openKey(kKey, false));
    EXPECT_FALSE(reg.hasCurrentKey());
    EXPECT_FALSE(reg.writeInteger("Navegador", 0));  // no key open: nothing written
    ASSERT_TRUE(reg.openKey(kKey, true));
    ASSERT_TRUE(reg.writeInteger("Navegador", 0));
    ASSERT_TRUE(reg.writeString("Ruta", "C:\\Kelvo\\"));

    QFile f(sys::installFile("Registro.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An integer is stored as "dword:" with eight hexadecimal digits, so 0 becomes dword:00000000,
    // and a string is stored as it is. The final backslash of Ruta is plain text, not an escape,
    // and each line ends in CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("[Software\\Norvane\\Kelvo SQL]\r\nNavegador=dword:00000000\r\n"
                                      "Ruta=C:\\Kelvo\\\r\n"));
}

TEST_F(RegistryTest, ValuesKeepTheirType) {
    {
        // This object is gone before the next one opens the key, so the checks below show that the
        // types survive in the file and not just in memory.
        sys::Registry reg;
        ASSERT_TRUE(reg.openKey(kKey, true));
        reg.writeInteger("Entero", 1);
        reg.writeInteger("Negativo", -1);
        reg.writeString("Texto", "1");
    }
    sys::Registry reg;
    ASSERT_TRUE(reg.openKey("software\\NORVANE\\kelvo sql\\", false));  // case and slashes do not matter
    EXPECT_EQ(reg.valueType("Entero"), sys::Registry::Type::Integer);
    EXPECT_EQ(reg.readValue("entero"), QVariant(1));
    EXPECT_EQ(reg.readValue("Entero").typeId(), QMetaType::Int);
    EXPECT_EQ(reg.readInteger("Negativo", 0), -1);
    EXPECT_EQ(reg.valueType("Texto"), sys::Registry::Type::String);
    EXPECT_EQ(reg.readValue("Texto").typeId(), QMetaType::QString);
    // Read as text, an integer gives its decimal form, "1", and not the stored "dword:00000001".
    EXPECT_EQ(reg.readString("Entero"), "1");
    EXPECT_FALSE(reg.readValue("Falta").isValid());
    EXPECT_EQ(reg.valueType("Falta"), sys::Registry::Type::None);
    // Without a default a missing value gives an empty optional, which callers can tell from a
    // stored 0; with a default, as in the next line, they get that default.
    EXPECT_FALSE(reg.readInteger("Falta").has_value());
    EXPECT_EQ(reg.readInteger("Falta", 7), 7);
    EXPECT_TRUE(reg.valueExists("TEXTO"));
    ASSERT_TRUE(reg.deleteValue("Texto"));
    EXPECT_FALSE(reg.valueExists("Texto"));
}

TEST_F(RegistryTest, HandEditedValues) {
    {
        // Goes past Registry to create contents it would not write itself: a number without the
        // "dword:" mark, and the mark followed by something that is not hexadecimal.
        sys::IniFile ini(sys::installFile("Registro.ini"));
        ini.writeString("Software\\Norvane\\Kelvo SQL", "Navegador", "1");
        ini.writeString("Software\\Norvane\\Kelvo SQL", "Roto", "dword:zz");
    }
    sys::Registry reg;
    ASSERT_TRUE(reg.openKey(kKey, false));
    EXPECT_EQ(reg.readInteger("Navegador", 0), 1);  // a decimal text reads as an integer
    EXPECT_EQ(reg.valueType("Navegador"), sys::Registry::Type::String);
    EXPECT_FALSE(reg.readInteger("Roto").has_value());
    // A broken number is not lost: it fails as an integer but can still be read as the text that
    // is in the file.
    EXPECT_EQ(reg.readValue("Roto"), QVariant(QStringLiteral("dword:zz")));
}

TEST_F(RegistryTest, ParentKeysExistThroughTheirSubkeys) {
    sys::Registry reg;
    ASSERT_TRUE(reg.openKey(kKey, true));
    EXPECT_TRUE(reg.keyExists("Software\\Norvane"));
    EXPECT_TRUE(reg.keyExists("\\software"));
    // Just the deepest key has a section, and its parents exist as leading parts of that name.
    // Whole parts count: "Software\Norv" is a prefix of the text but ends in the middle of
    // "Norvane", so it is no key.
    EXPECT_FALSE(reg.keyExists("Software\\Norv"));
    EXPECT_FALSE(reg.keyExists(""));
    EXPECT_TRUE(reg.openKey("Software\\Norvane", false));
    // The line before left a key open on the same object, so this shows that a failed open also
    // drops the earlier key; later writes cannot land in it by mistake.
    EXPECT_FALSE(reg.openKey("Software\\Otra", false));
    EXPECT_FALSE(reg.hasCurrentKey());  // a failed open leaves no key open
}

TEST_F(RegistryTest, WithoutRightsReadsAsMissingAndWritesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    // With no write permission on the folder, Registro.ini cannot be created, so even an open that
    // may create the key must fail.
    QFile::setPermissions(home_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    sys::Registry reg;
    EXPECT_FALSE(reg.openKey(kKey, true));
    EXPECT_FALSE(reg.writeInteger("Navegador", 0));
    EXPECT_FALSE(reg.readValue("Navegador").isValid());
    // The owner's write permission has to come back before the fixture ends, or QTemporaryDir
    // could not remove what is inside the folder.
    QFile::setPermissions(home_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
