// Every Turkish text the program shows, and the names by which Windows (and the tests, and the
// installer) find its windows and its mutex: one table, so a text is found, reviewed and changed in
// one place. The controls' ids belong to the window layer (windows/window_ids.h).
// The texts are UTF-8 and are quoted byte for byte by the documentation; English log texts stay beside
// the code that writes them.
#pragma once

// --- How a search or a typed-address check ended (the detail label and the log) -----------------
inline constexpr const char* kMsgRememberedAddress = "Kayıtlı ana kasa bulundu";
inline constexpr const char* kMsgRememberedName = "Ana kasa yeni IP adresinden bulundu";
inline constexpr const char* kMsgNoPrivateAddress = "Bu bilgisayarda etkin bir özel yerel ağ adresi yok";
inline constexpr const char* kMsgPairedFound = "Eşleştirilmiş ana kasa bulundu";
inline constexpr const char* kMsgSingleFound = "Ana kasa doğrudan yerel ağda bulundu";
inline constexpr const char* kMsgNoneFound =
    "ANA KASA BULUNAMADI: 8787/pc erişilemiyor. Ana kasanın Garson sunucusu açık olmalı";
inline constexpr const char* kMsgSeveralFound = "Birden fazla VELMOR ana kasa bulundu. Doğru IP adresini seçin";
inline constexpr const char* kMsgManualConfirmed = "Manuel ana kasa bağlantısı doğrulandı";
inline constexpr const char* kMsgManualFailed = "Bu IP adresinde VELMOR Garson /pc sayfası bulunamadı";

// --- The status and detail labels ------------------------------------------------------------------
inline constexpr const char* kStatusStarting = "PROGRAM BAŞLATILIYOR...";
inline constexpr const char* kDetailStarting = "Ana kasa otomatik aranacak.";
inline constexpr const char* kStatusSearching = "ANA KASA ARANIYOR...";
inline constexpr const char* kDetailSearching = "Otomatik keşif ve doğrudan 8787/pc bağlantısı kontrol ediliyor.";
inline constexpr const char* kStatusVerifying = "ANA KASA DOĞRULANIYOR...";
inline constexpr const char* kDetailVerifyingSuffix = ":8787/pc adresi kontrol ediliyor";
inline constexpr const char* kStatusConnectedPrefix = "ANA KASAYA BAĞLANDI: ";
inline constexpr const char* kDetailConnected = "Bağlantı hazır. Mevcut Garson yetkileri ana kasadan alınır.";
// Connected, while two or more machines announce the remembered name; the addresses follow, ", " between.
inline constexpr const char* kDetailNamesakesPrefix =
    "Dikkat: bu ana kasa adını birden fazla bilgisayar kullanıyor. Yanlış olanın adını değiştirin: ";
inline constexpr const char* kStatusNotConnected = "BAĞLANTI KOPTU / ANA KASA BULUNAMADI";
inline constexpr const char* kDetailAppOpened =
    "Garson kullanıcı adı ve şifrenizle giriş yapabilirsiniz. Yanıtlar ana kasaya kaydedilir.";

// --- Warning boxes ---------------------------------------------------------------------------------
inline constexpr const char* kProgramCaption = "VELMOR EK KULLANICI";  // every warning box's caption
inline constexpr const char* kErrorFirewallHint =
    "Ana kasada Garson sunucusunun açık ve Windows güvenlik duvarında TCP 8787'ye izin verilmiş olması "
    "gerekiyor.";
inline constexpr const char* kWarnBadAddress = "Geçerli bir yerel ağ IP adresi girin. Örnek: 192.168.1.102";
inline constexpr const char* kWarnNotConnected = "Önce ANA KASAYA BAĞLAN butonunu kullanın.";
inline constexpr const char* kWarnNoEdge = "Microsoft Edge bulunamadı. Windows Edge uygulaması gerekli.";
inline constexpr const char* kWarnLaunchFailed = "Garson uygulama penceresi açılamadı.";
inline constexpr const char* kWarnClassNotRegistered = "Program penceresi kaydedilemedi.";
inline constexpr const char* kWarnWindowNotCreated = "Pencere açılamadı.";

// --- The main window's fixed labels and buttons ----------------------------------------------------
inline constexpr const char* kLabelBanner = "VELMOR  |  EK KULLANICI";
inline constexpr const char* kLabelConnectionHeading = "ANA KASA BAĞLANTISI";
inline constexpr const char* kButtonConnect = "ANA KASAYA BAĞLAN / YENİDEN ARA";
inline constexpr const char* kButtonOpenApp = "UYGULAMAYI AÇ";
inline constexpr const char* kLabelAddressField = "Ana kasa IP (yalnız otomatik bulunamazsa)";
inline constexpr const char* kButtonManual = "IP İLE BAĞLAN";
inline constexpr const char* kLabelFooter = "Masa, sipariş ve ödeme yetkileri ANA KASA üzerinden yönetilir.";

// --- The back-to-desktop overlay -------------------------------------------------------------------
inline constexpr const char* kOverlayTitle = "VELMOR Masaüstü";
inline constexpr const char* kOverlayButtonText = "⬅ MASAÜSTÜNE DÖN";

// --- Names other programs find us by ---------------------------------------------------------------
inline constexpr const wchar_t* kMainWindowClass = L"VELMOR_EK_KULLANICI_WIN";
inline constexpr const wchar_t* kInstanceMutexName = L"Local\\VELMOR_EK_KULLANICI_V2";
inline constexpr const wchar_t* kOverlayWindowClass = L"VELMOR_EK_DESKTOP_OVERLAY";
