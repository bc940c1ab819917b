#include "FTPLocation.h"

#include "CheckRows.h"

using namespace Qt::StringLiterals;

namespace {

TEST(FTPLocationTest, ReadsHostPortAndPath)
{
    checkRows<void(QString, QString, quint16, QByteArray)>(
        {
            { u"ftp://host"_s, u"host"_s, 21, "" },
            { u"ftp://host/"_s, u"host"_s, 21, "" },
            { u"FTP://Host/a"_s, u"Host"_s, 21, "a" },
            { u"ftp://host:2121/a/b/"_s, u"host"_s, 2121, "a/b/" },
            { u"ftp://host//abs/x"_s, u"host"_s, 21, "/abs/x" },
            { u"ftp://[::1]/a"_s, u"::1"_s, 21, "a" },
            { u"ftp://[::1]:2121/a"_s, u"::1"_s, 2121, "a" },
            { u"ftp://host/a%20b%2541"_s, u"host"_s, 21, "a b%41" },
            { u"ftp://host/%C3%A9"_s, u"host"_s, 21, "\xc3\xa9" },
            { u"ftp://host/a?b;type=a"_s, u"host"_s, 21, "a?b;type=a" },
            { u"ftp://host/a%23b#fragment"_s, u"host"_s, 21, "a#b" },
            { u"ftp://user:secret@host/a"_s, u"host"_s, 21, "a" },
        },
        [](const QString& text, const QString& host, quint16 port, const QByteArray& path) {
            const std::optional<FTPLocation> location = FTPLocation::fromText(text);
            ASSERT_TRUE(location);
            EXPECT_EQ(location->host, host);
            EXPECT_EQ(location->port, port);
            EXPECT_EQ(location->path, path);
        });
}

TEST(FTPLocationTest, RefusesWhatIsNoLocation)
{
    for (const QString& text :
         { QString(), u""_s, u"host/a"_s, u"http://host/a"_s, u"ftp://"_s, u"ftp:///a"_s, u"ftp://host:/a"_s,
           u"ftp://host:0/a"_s, u"ftp://host:65536/a"_s, u"ftp://host:2121:2121/a"_s, u"ftp://[]/a"_s, u"ftp://[/a"_s,
           u"ftp://[::1/a"_s, u"ftp://:21/a"_s, u"ftp://[::1]x/a"_s, u"ftp://host%00x/a"_s, u"ftp://host%0D%0A/a"_s }) {
        EXPECT_FALSE(FTPLocation::fromText(text)) << text.toStdString();
    }
}

TEST(FTPLocationTest, TellsFolderAndName)
{
    checkRows<void(QByteArray, QByteArray, QByteArray)>(
        {
            { "a", "", "a" },
            { "a/b", "a", "b" },
            { "a/b/", "a", "b" },
            { "a/b///", "a", "b" },
            { "a//b", "a/", "b" },
            { "/b", "/", "b" },
            { "/a/b", "/a", "b" },
            { "", "", "" },
            { "/", "/", "" },
        },
        [](const QByteArray& path, const QByteArray& folder, const QByteArray& name) {
            const FTPLocation location{ u"host"_s, 21, path };
            EXPECT_EQ(location.folder(), folder);
            EXPECT_EQ(location.name(), name);
        });
}

TEST(FTPLocationTest, OnlyTextsWithoutLineEndsAndNulCanBeSent)
{
    EXPECT_TRUE(canBeSent("a b\xff\t"));
    EXPECT_FALSE(canBeSent("a\rb"));
    EXPECT_FALSE(canBeSent("a\nb"));
    EXPECT_FALSE(canBeSent(QByteArray("a\0b", 3)));
}

} // namespace
