#include "AddressAdvice.h"

#include "CheckRows.h"
#include "HostText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AddressAdviceTest, NamesWhatIsOdd)
{
    const QString invisible = u"The server address holds an invisible character."_s;
    const QString noServer = u"This is not the name or the address of a server."_s;
    const QString port = u"The port behind “:” is a number from 1 to 65535."_s;
    const QString blankOutside = u"There is a blank before or after the server address."_s;
    checkRows<QString(QString)>(
        {
            { "absent", QString(), u"Enter the address of the server."_s },
            { "empty", u""_s, u"Enter the address of the server."_s },
            { "blank before", u" host"_s, blankOutside },
            { "blank after", u"host "_s, blankOutside },
            { "tab after", u"host\t"_s, blankOutside },
            { "nothing but a blank", u" "_s, blankOutside },
            { "blank within", u"my host"_s, u"The server address holds a blank."_s },
            { "wide blank within", u"my\u00a0host"_s, u"The server address holds a blank."_s },
            { "scheme", u"ftp://host"_s, u"Leave out “ftp://”: the name of the server is enough."_s },
            { "in capitals", u"FTP://host"_s, u"Leave out “FTP://”: the name of the server is enough."_s },
            { "other scheme, user, password, folder", u"SFTP://anna:secret@host/in"_s,
              u"Quillbox speaks FTP and FTPS only"_s },
            { "web page", u"http://host"_s, u"Quillbox speaks FTP and FTPS only"_s },
            { "begins like FTP", u"ftpx://host"_s, u"Quillbox speaks FTP and FTPS only"_s },
            { "encrypted", u"ftps://host"_s, u"Encryption is set below, without ftps://"_s },
            { "user", u"anna@host"_s, u"The user name has a field of its own."_s },
            { "what only looks like a scheme", u"anna:secret@://"_s, u"The user name has a field of its own."_s },
            { "folder", u"host/in"_s, u"The folder has a field of its own."_s },
            { "slash at the end", u"host/"_s, u"The folder has a field of its own."_s },
            { "port out of range", u"host:0"_s, port },
            { "no port", u"host:"_s, port },
            { "port of an IPv6 address", u"[::1]:x"_s, port },
            { "bare IPv6 address", u"2001:db8::7"_s, u"An IPv6 address stands in brackets, as in [::1]."_s },
            { "backslash", u"host\\in"_s, u"No server address holds “\\”."_s },
            { "markup", u"<b>host"_s, u"No server address holds “<”."_s },
            { "beyond the first plane", u"h\U0001F600st!"_s, u"No server address holds “\U0001F600”."_s },
            { "control character", u"ho\u0001st"_s, invisible },
            { "direction character", u"ho\u202est"_s, invisible },
            { "number too large", u"256.1.1.1"_s, u"An address of numbers has four of them, from 0 to 255."_s },
            { "too few numbers", u"10.0.1"_s, u"An address of numbers has four of them, from 0 to 255."_s },
            { "two dots", u"ftp..example"_s, noServer },
            { "hyphen at the end", u"host-"_s, noServer },
            { "no end", u"[::1"_s, noServer },
        },
        [](const QString& address) {
            EXPECT_TRUE(hostText(address).isNull());
            return addressAdvice(address);
        });
}

TEST(AddressAdviceTest, OnlyFtpsIsLeftOutOfAnAddress)
{
    checkRows<QString(QString)>(
        {
            { "plain", u"host"_s, QString() },
            { "empty", u""_s, QString() },
            { "unencrypted", u"ftp://host"_s, QString() },
            { "another program's", u"sftp://host"_s, QString() },
            { "behind something", u"x ftps://host"_s, QString() },
            { "encrypted", u"ftps://host:21"_s, u"host:21"_s },
            { "in capitals", u"FTPS:///Host/in"_s, u"Host/in"_s },
            { "nothing else", u"ftps://"_s, u""_s },
        },
        addressWithoutFtps);
}

} // namespace
