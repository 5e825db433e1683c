// The built-in user guide: fourteen topics shipped inside the bundle, readable without any network.

export type HelpBody = { text: string[] } | { steps: string[] } | { points: string[] };

export type HelpSection = { heading: string } & HelpBody;

export interface HelpTopic {
  id: string;
  title: string;
  summary: string;
  sections: HelpSection[];
}

const text = (heading: string, ...paragraphs: string[]): HelpSection => ({ heading, text: paragraphs });
const steps = (heading: string, ...items: string[]): HelpSection => ({ heading, steps: items });
const points = (heading: string, ...items: string[]): HelpSection => ({ heading, points: items });

export const HELP_TOPICS: readonly HelpTopic[] = [
  {
    id: "ilk-kullanim",
    title: "İlk kullanım",
    summary: "Programı ilk açtığınızda ne yapılır, ana ekranda ne görürsünüz.",
    sections: [
      steps(
        "Defterinizi oluşturun",
        "Programı ne için kullanacağınızı seçin: ev, aile, tarla, hayvancılık, esnaflık, şirket, internet satışı ya da serbest çalışma.",
        "Defterinize bir ad verin. Önerilen adı olduğu gibi bırakabilir ya da değiştirebilirsiniz.",
        "\"Başla\"ya basın. Defteriniz seçtiğiniz amaca uygun kategorilerle açılır.",
      ),
      text(
        "Ana ekran",
        "Ana Sayfa'da şu anki paranızı, bu ayın gelirini ve giderini görürsünüz. En üstteki iki düğmeyle gelir ya da gider eklersiniz.",
        "\"Mevcut para\" yalnız kasanızdaki ve bankadaki paranızdır. Kredi kartı borcu, döviz ve altın bu rakama katılmaz; onlar kendi ekranlarında ve Raporlar'da görünür.",
      ),
      text(
        "Önce denemek isterseniz",
        "\"Önce örnek verilerle denemek istiyorum\" düğmesi örnek kayıtlarla dolu bir demo defteri açar. Demo defterindeki kayıtlar gerçek defterlerinize karışmaz; işiniz bitince üstteki uyarıdaki düğmeyle demo defterini kaldırırsınız.",
      ),
      text(
        "Menü size göre sadeleşir",
        "Kullanmadığınız bölümleri Ayarlar › Defter'den menüden kaldırabilirsiniz. Kayıtlarınız silinmez; bölümü yeniden açtığınızda yerinde durur.",
      ),
    ],
  },
  {
    id: "gelir-gider",
    title: "Gelir ve gider yönetimi",
    summary: "Kayıt ekleme, düzeltme, iptal etme, arama ve kategoriler.",
    sections: [
      steps(
        "Gelir ya da gider eklemek",
        "Ana Sayfa'da (ya da Gelirler ve Giderler ekranında) \"Gelir ekle\" ya da \"Gider ekle\" düğmesine basın.",
        "Tutarı yazın. 1.250,50 ya da 1250,5 gibi yazabilirsiniz; program nasıl anladığını hemen altında gösterir.",
        "Ne için olduğunu (kategori) ve paranın girdiği ya da çıktığı hesabı seçin.",
        "\"Kaydet\"e basın. Tarih bugündür; farklıysa değiştirin. Açıklama isteğe bağlıdır.",
      ),
      text(
        "Yanlış yazdığınız kaydı düzeltmek",
        "Listede kaydın satırındaki \"Düzenle\"ye basın, değiştirin ve kaydedin. Program kaydın önceki halini saklar; Ayarlar › İşlem geçmişi'nden neyin ne zaman değiştiğini görebilirsiniz.",
      ),
      text(
        "Kaydı iptal etmek",
        "Kayıtlar silinmez, iptal edilir. İptal ettikten hemen sonra çıkan bildirimdeki \"Geri al\" ile kaydı geri getirirsiniz; sonradan da Ayarlar › İptal edilen kayıtlar'dan geri getirebilirsiniz.",
      ),
      text(
        "Aramak ve süzmek",
        "Gelirler ve Giderler ekranlarında kayıtların açıklamasında arayabilir; kategoriye, hesaba ve tarih aralığına göre süzebilirsiniz. Arama büyük-küçük harfe ve Türkçe harflere takılmaz.",
      ),
      text(
        "Kategoriler",
        "Kategorileri Ayarlar › Kategoriler'den ekler, yeniden adlandırır, arşivler ya da birleştirirsiniz. Bir kategorinin altına bir kat alt kategori açılabilir.",
      ),
      text(
        "İade",
        "Bir giderin parası geri geldiyse (ya da aldığınız bir geliri geri verdiyseniz) yeni bir gelir ya da gider yazmayın. Kaydı açın ve \"İade al\" ya da \"İade et\" düğmesine basın. İade o kaydı azaltır; ayrı bir gelir ya da gider sayılmaz. Bir kaydın iadeleri toplamı kaydın tutarını aşamaz.",
      ),
    ],
  },
  {
    id: "hesaplar",
    title: "Hesaplar ve finansal işlemler",
    summary: "Nakit, banka, kredi kartı ve diğer hesaplar; hesaplar arası transfer.",
    sections: [
      points(
        "Hesap türleri",
        "Nakit: cüzdanınızdaki ya da kasanızdaki para.",
        "Banka: vadesiz hesaplarınız.",
        "Kredi kartı: harcamalar kartın borcunu artırır, ödemeler azaltır.",
        "Diğer: yemek kartı, dijital cüzdan gibi hesaplar.",
        "Döviz: defterin para biriminden başka bir para birimindeki hesap.",
      ),
      text(
        "Hesap eklemek",
        "Hesaplar ekranında \"Hesap ekle\"ye basın, türünü ve adını seçin. Hesapta bugün duran parayı başlangıç tutarı olarak yazabilirsiniz.",
      ),
      text(
        "Hesaplar arası para aktarmak (transfer)",
        "Bankadan para çektiğinizde ya da bir hesaptan ötekine para gönderdiğinizde transfer yazın. Transfer gelir ya da gider sayılmaz; yalnız paranın yerini değiştirir.",
      ),
      text(
        "Kredi kartı",
        "Kartla yaptığınız harcamayı gider olarak yazıp hesap olarak kartı seçin. Kart borcunu ödediğinizde bankadan karta transfer yazın. Taksitli harcamada taksit sayısını seçersiniz.",
      ),
      text(
        "Krediler",
        "Krediler ekranında kredinizi tutarı, faizi ve taksitleriyle tanımlarsınız. Program ödeme planını gösterir; her taksit ödemesini oradan kaydedersiniz.",
      ),
      text(
        "Birden çok defter",
        "Evinizi ve işinizi ayrı defterlerde tutabilirsiniz. Her defterin kendi hesapları, kategorileri ve kayıtları vardır.",
      ),
    ],
  },
  {
    id: "defterler-kanallar",
    title: "Birden çok defter ve satış kanalları",
    summary: "Evinizi ve işinizi ayrı tutmak; aynı işin mağaza, internet ya da şube satışlarını ayrı görmek.",
    sections: [
      points(
        "Hangisini kullanmalıyım",
        "Parası birbirine karışmaması gereken işler için ayrı defter açın (ev ve dükkân gibi).",
        "Aynı işin farklı kollarını görmek için tek defterde satış kanalı, şube ya da iş tanımlayın.",
      ),
      steps(
        "Başka bir defter açmak",
        "Ayarlar › Defter'e gidin.",
        "\"Başka bir defter aç\"a basın, amacı ve adı seçin.",
        "İsterseniz para birimini seçin; seçmezseniz defter Türk lirasıyla açılır.",
      ),
      text(
        "Defterler arasında geçmek",
        "Birden çok defteriniz varsa üst çubuktaki \"Defter\" listesinden istediğinizi seçin. Bütün ekranlar seçtiğiniz defteri gösterir.",
      ),
      text(
        "Defterler arasında para aktarmak",
        "İşinizden evinize para çektiğinizde (ya da tersi) gelir ya da gider yazmayın. Hesaplar ekranındaki \"Başka deftere aktar\" düğmesine basın; gönderen hesabı, hangi deftere gideceğini ve o defterde parayı alan hesabı seçin. İki deftere birer kayıt düşer; hiçbirinde gelir ya da gider sayılmaz.",
        "Aktarım yalnız aynı para birimini kullanan defterler arasında yapılır. Aktarımı iptal ederseniz iki defterde de iptal edilir.",
      ),
      text(
        "Defteri arşivlemek ya da silmek",
        "Kullanmadığınız defteri Ayarlar › Defter'den arşivleyebilir ya da silebilirsiniz. Silme geri alınamaz; program silmeden önce tüm verilerinizin yedeğini alır. Tek defteriniz arşivlenemez ve silinemez.",
      ),
      text(
        "Bir defteri birden çok amaçla kullanmak",
        "Ayarlar › Defter'den deftere başka amaçlar da ekleyebilirsiniz. Eklenen amacın kategorileri deftere katılır; var olan kayıtlarınız değişmez.",
      ),
      steps(
        "Satış kanalı, şube ya da iş tanımlamak",
        "Menüden Faaliyetler (ya da Satış Kanalları, İşler) ekranını açın.",
        "\"Faaliyet ekle\"ye (ya da \"Satış kanalı ekle\"ye, \"İş ekle\"ye) basın ve bir ad verin.",
        "Kaydedin; artık gelir ve gider yazarken bu kanalı seçebilirsiniz.",
      ),
      text(
        "Kaydı kanala bağlamak",
        "Gelir ya da gider yazarken formdaki \"Bir faaliyete bağla\"ya basıp kanalı seçin. Seçmezseniz kayıt hiçbir kanala bağlanmaz.",
      ),
      text(
        "Kanalların durumunu görmek",
        "Faaliyetler ekranında her kanalın geliri, gideri ve farkı görünür. Raporlar'da da kanallara göre döküm alabilirsiniz.",
      ),
    ],
  },
  {
    id: "borc-alacak",
    title: "Borç ve alacak takibi",
    summary: "Kime ne kadar borcunuz var, kimden ne kadar alacağınız var.",
    sections: [
      steps(
        "Borç ya da alacak yazmak",
        "Borç ve Alacak ekranında \"Alacak ekle\"ye ya da \"Borç ekle\"ye basın.",
        "Kişiyi, tutarı ve varsa vade tarihini yazın.",
        "Kaydedin; kalan tutar ve vade listede görünür.",
      ),
      text(
        "Tahsilat ve ödeme",
        "Para alındığında ya da ödendiğinde kaydı açıp tahsilat ya da ödeme yazın. Kısmi ödeme yapılabilir; kalan tutar kendiliğinden düşer.",
      ),
      text(
        "Borç vermek gider değildir",
        "Birine borç verdiğinizde paranız azalmış olur ama gider yazılmaz; alacak olarak görünür. Geri aldığınızda da gelir yazılmaz.",
      ),
      text(
        "Tahsil edilemeyen alacak",
        "Artık alamayacağınız bir alacağı kaydın içinden kapatabilirsiniz. Kalan tutar gider olarak yazılır ve alacak kapanır.",
      ),
      text(
        "Kişiler",
        "Kişiler ekranında her kişinin ya da şirketin açık borcunu ve alacağını birlikte görürsünüz.",
      ),
    ],
  },
  {
    id: "duzenli-vadeli",
    title: "Düzenli ve vadeli işlemler",
    summary: "Kira, maaş, fatura gibi tekrarlayan kayıtlar; vadeli satış ve alış; takvim.",
    sections: [
      text(
        "Düzenli gelir ve gider",
        "Her ay tekrarlanan kira, maaş, abonelik gibi kalemleri Düzenli İşlemler ekranında bir kez tanımlarsınız. Ne sıklıkla tekrarlandığını seçersiniz (günlük, haftalık, aylık, yıllık ya da kendi belirlediğiniz aralık).",
        "İki seçenek vardır: günü gelince program size sorar ve siz onaylarsınız, ya da program kendiliğinden kaydeder. Kendiliğinden kayıt yalnız program açıkken yapılır; program kapalıyken geçen günlerin kayıtları bir sonraki açılışta, kendi tarihleriyle yazılır.",
        "Bir ayı atlayabilir, tutarı o aya özel değiştirebilir, kalemi geçici olarak durdurabilir ya da sonlandırabilirsiniz.",
      ),
      text(
        "Plan, kayıt değildir",
        "Düzenli kalem yalnız bir plandır; parayı etkilemez. Para ancak o günün kaydı yapıldığında (siz onaylayınca ya da program kendiliğinden eklediğinde) hesaplara yansır.",
      ),
      text(
        "Vadeli satış ve alış",
        "Parası sonra ödenecek bir satış ya da alışı gelir ya da gider formunda \"Sonra alacağım (vadeli)\" ya da \"Sonra ödeyeceğim (vadeli)\" seçeneğiyle yazın. Program bunu alacak ya da borç olarak izler.",
      ),
      text(
        "Takvim ve hatırlatmalar",
        "Takvim ekranında yaklaşan ve geciken ödemeleri, tahsilatları, kredi taksitlerini ve düzenli kalemleri görürsünüz. Yaklaşan vadeler Ana Sayfa'da da çıkar. Hatırlatmalar yalnız program açıkken görünür; program kapalıyken bildirim göndermez.",
      ),
      text(
        "Bütçe",
        "Bütçe ekranında her gider kategorisine aylık bir sınır koyarsınız. Program ay içinde ne kadarının harcandığını gösterir.",
      ),
    ],
  },
  {
    id: "doviz",
    title: "Dövizli işlemler",
    summary: "Döviz hesabı, kur, kur farkı ve altın.",
    sections: [
      text(
        "Döviz hesabı açmak",
        "Hesaplar ekranında hesap türü olarak dövizi seçip para birimini belirleyin. Döviz hesabının bakiyesi kendi para biriminde görünür.",
      ),
      text(
        "Kur her zaman sizden istenir",
        "Program kur bilgisini internetten almaz ve tahmin etmez. Dövizli bir gelir, gider ya da transfer yazarken o günkü kuru siz yazarsınız; program karşılığını defterin para birimiyle gösterir ve öyle kaydeder.",
      ),
      text(
        "Kur farkı",
        "Dövizi aldığınız kurdan farklı bir kurla harcadığınızda ya da bozdurduğunuzda aradaki fark kur farkı olarak kaydedilir.",
      ),
      text(
        "Dövizli kayıtta iade",
        "Dövizli bir kaydın iadesi yalnız kaydın yapıldığı döviz hesabına döner.",
      ),
      text(
        "Dövizin bugünkü değeri",
        "Raporlar › Varlıklar ve birikimler raporunda dövizin güncel kurunu elle girebilirsiniz. Kur girmediğiniz dövizin değeri sıfır sayılmaz; boş bırakılır ve toplamın eksik olduğu yazılır.",
      ),
      text(
        "Altın",
        "Altın ekranında gram ya da adet olarak altın alımınızı ve satışınızı yazarsınız. Güncel fiyatı siz girersiniz; program elinizdeki altının değerini o fiyatla gösterir.",
      ),
    ],
  },
  {
    id: "raporlar",
    title: "Raporların anlamları",
    summary: "Hangi rapor neyi gösterir, rakamlar nasıl okunur.",
    sections: [
      text(
        "Raporu seçmek",
        "Raporlar ekranında listeden bir rapor ve tarih aralığı seçin. Raporu Excel, CSV ya da PDF olarak kaydedebilir ya da yazdırabilirsiniz.",
      ),
      points(
        "En çok kullanılanlar",
        "Gelir-gider özeti: seçtiğiniz dönemde ne kadar girdiğini ve çıktığını gösterir.",
        "Kategori bazlı harcamalar: paranın en çok nereye gittiğini gösterir.",
        "Nakit akışı: kasaya ve bankaya giren ve çıkan parayı gösterir.",
        "Varlıklar ve birikimler: hesaplarınızdaki, dövizdeki ve altındaki paranın toplamını gösterir.",
      ),
      text(
        "Gelir-gider ile nakit akışı neden farklı olabilir",
        "Vadeli satışlar, kredi kartı harcamaları ve borç verip almalar gelir-gider raporunda yazıldıkları gün görünür; nakit akışında ise para gerçekten el değiştirdiğinde görünür.",
      ),
      text(
        "Gelir-gider farkı, kâr demek değildir",
        "Program \"net kâr\" hesaplamaz. Gösterdiği, kaydettiğiniz gelirler ile giderler arasındaki farktır. Stok, amortisman ve vergi gibi konuları hesaba katmaz; vergi beyanı için muhasebecinize danışın.",
      ),
      text(
        "Grafikler",
        "Grafiklerde gelirler ve giderler kendi renkleriyle gösterilir. Bir çubuğun üzerine geldiğinizde tutarı görürsünüz.",
      ),
      text(
        "Mesleki raporlar",
        "Tarla, hayvancılık ve satış kanalı tutan defterlerde faaliyetlere göre gelir ve gider dökümü de alınabilir.",
      ),
    ],
  },
  {
    id: "excel",
    title: "Excel aktarımı ve dışa aktarma",
    summary: "Kendi Excel ya da CSV dosyanızdan kayıt almak; raporları dosyaya kaydetmek.",
    sections: [
      steps(
        "Excel'den kayıt almak",
        "Menüden Excel'den Aktar'ı açın ve dosyanızı seçin.",
        "Hangi sütunun tarih, tutar, açıklama ve kategori olduğunu eşleştirin.",
        "Önizlemeyi inceleyin; hatalı satırlar nedeniyle birlikte gösterilir.",
        "\"Aktar\"a basın. Program aktarmadan önce yedek alır.",
      ),
      text(
        "Program tahmin etmez, sorar",
        "03/04/2026 gibi iki türlü okunabilen tarihleri, 1.234 gibi iki türlü okunabilen tutarları ve \"Borç\" - \"Alacak\" sütunlarının hangisinin gelir olduğunu program kendisi seçmez; size sorar.",
      ),
      text(
        "Hatalı ve mükerrer satırlar",
        "Hatalı satırlar nedeniyle birlikte listelenir ve aktarılmaz; öteki satırlar aktarılır. Aynı gün, aynı tutar ve aynı açıklamayla zaten kayıtlı görünen satırlar \"olası mükerrer\" diye işaretlenir ve siz istemedikçe aktarılmaz.",
      ),
      text(
        "Aktarımı geri almak",
        "Excel'den Aktar ekranındaki geçmiş listesinden bir aktarımı bütün satırlarıyla birlikte geri alabilirsiniz.",
      ),
      text(
        "Neler aktarılmaz",
        "Aktarım yalnız gelir ve gider satırlarını alır. Transferler, borçlar, krediler ve düzenli kalemler elle girilir.",
      ),
      text(
        "Raporları dosyaya kaydetmek ve yazdırmak",
        "Raporlar ekranında raporu açtıktan sonra Excel, CSV ya da PDF olarak kaydedebilir ya da doğrudan yazdırabilirsiniz.",
      ),
    ],
  },
  {
    id: "yedekleme",
    title: "Yedekleme ve geri yükleme",
    summary: "Kayıtlarınızı kaybetmemek için bilmeniz gerekenler.",
    sections: [
      text(
        "Program kendiliğinden yedek alır",
        "Otomatik yedekleme açık gelir. Ne sıklıkla alınacağını (her gün, haftada bir, ayda bir), yedeklerin ne kadar süre saklanacağını ve ne kadar yer kaplayabileceğini Ayarlar › Yedekleme'den değiştirirsiniz. Otomatik yedek yalnız program açıkken alınır.",
        "Program ayrıca şu işlemlerden hemen önce yedek alır: Excel'den toplu aktarım, defter silme, yedekten geri yükleme ve programın güncellenmesi.",
      ),
      text(
        "Yedeği başka bir yerde tutun",
        "Yedekler varsayılan olarak bu bilgisayardadır. Bilgisayar bozulursa yedekler de gidebilir; Ayarlar › Yedekleme'den yedek klasörü olarak bir USB bellek ya da harici disk seçin ya da yedekleri ara sıra oraya kopyalayın.",
      ),
      text("Şimdi yedek almak", "Ayarlar › Yedekleme › \"Şimdi yedek al\". Yedek dosyasının uzantısı .ovyedek'tir."),
      steps(
        "Yedekten geri yüklemek",
        "Ayarlar › Yedekleme'ye gidin.",
        "\"Yedekten geri yükle\"ye basın ve yedek dosyasını seçin.",
        "Yedeğin tarihini ve kayıt sayısını denetleyip onaylayın. Mevcut verileriniz silinmez; geri yüklemeden önce ayrıca yedeklenir.",
      ),
      text(
        "Yedek alınamadıysa",
        "Ayarlar › Yedekleme'de son yedeğin neden alınamadığı yazar. Çoğunlukla yedek klasörüne ulaşılamamıştır ya da diskte yer kalmamıştır; sorunu giderip \"Şimdi yedek al\"a basın.",
      ),
      text(
        "Başka bilgisayara taşımak",
        "Eski bilgisayarda bir yedek alın, dosyayı yeni bilgisayara kopyalayın, programı kurup yedekten geri yükleyin.",
      ),
    ],
  },
  {
    id: "kilit",
    title: "Uygulama kilidi ve kurtarma kodu",
    summary: "Programı parolayla açmak; parolanızı unutursanız ne olur.",
    sections: [
      text(
        "Kilidi kurmak",
        "Ayarlar › Güvenlik'ten bir parola belirleyerek uygulama kilidini kurarsınız. Bundan sonra program her açılışta parolanızı sorar.",
      ),
      text(
        "Bu kilit şifreleme değildir",
        "Kilit, programı açan kişinin parolayı bilmesini ister; veri dosyanızı şifrelemez. Bilgisayarınıza erişen biri dosyayı başka yollarla okuyabilir.",
      ),
      text(
        "Kurtarma kodu",
        "Kilidi kurduğunuzda program size bir kurtarma kodu gösterir. Bu kod yalnız bir kez gösterilir; kâğıda yazıp güvenli bir yerde saklayın. Parolanızı her değiştirdiğinizde yeni bir kod verilir ve eskisi geçersiz olur.",
      ),
      text(
        "Parolanızı unutursanız",
        "Kilit ekranındaki \"Parolamı unuttum\"a basın, kurtarma kodunu ve yeni parolanızı yazın. İkisini de kaybettiyseniz program kilidi açamaz.",
      ),
      text(
        "Yanlış denemeler",
        "Beş yanlış denemeden sonra program sizi bekletir; her yanlışta bekleme süresi uzar (en çok 15 dakika). Programı kapatıp açmak beklemeyi kısaltmaz.",
      ),
    ],
  },
  {
    id: "guvenlik-gizlilik",
    title: "Veri güvenliği ve gizlilik",
    summary: "Kayıtlarınız nerede durur, program nereye bağlanır, neye bağlanmaz.",
    sections: [
      text(
        "Kayıtlarınız bilgisayarınızda durur",
        "Bütün kayıtlarınız bu bilgisayardaki veri klasöründe tek bir dosyada durur. Klasörün yerini Ayarlar › Hakkında'da görürsünüz.",
      ),
      text(
        "Program verinizi hiçbir yere göndermez",
        "Orvanta kayıtlarınızı, dosyalarınızı ya da kullanım bilginizi hiçbir sunucuya göndermez. Programda kullanım takibi (telemetri), reklam ağı ve izleme kodu yoktur. Kur, altın fiyatı gibi bilgiler internetten alınmaz; siz girersiniz.",
        "Program ekranını çizmek için Windows'un kendi bileşenini (Microsoft Edge WebView2) kullanır. Bu bileşen Microsoft'a aittir ve Microsoft sunucularıyla kendi bağlantısını kurabilir. Bu bağlantıyı Orvanta kurmaz ve kayıtlarınız bu bileşenin ağ bağlantısına verilmez; ancak Microsoft bileşeninin ne gönderdiği konusunda bizim adımıza bir güvence veremeyiz.",
      ),
      text(
        "Üst çubuktaki tanıtım",
        "Üst çubukta yayıncının kendi ürünlerinin kısa tanıtımı döner. Tanıtım programın içinde durur, internetten yüklenmez; yalnız siz ona tıklarsanız ürünün sayfası tarayıcınızda açılır.",
      ),
      text(
        "Dosyalar şifreli değildir",
        "Veri dosyası ve yedekler şifrelenmez. Yedeklerinizi başkalarının erişemeyeceği bir yerde saklayın.",
      ),
      text(
        "Kayıtlar kalıcı olarak silinmez",
        "İptal ettiğiniz kayıtlar silinmez, iptal edilenler listesinde durur ve geri getirilebilir. Her değişiklik işlem geçmişine yazılır.",
      ),
      text(
        "Dönem kilidi",
        "Ayarlar › Güvenlik'ten bir tarih seçerek o tarihe kadarki kayıtları dondurabilirsiniz. Kilitli dönemde kayıt eklenemez, değiştirilemez ve iptal edilemez.",
      ),
      text(
        "Verilerinizi denetlemek",
        "Ayarlar › Güvenlik'teki veri denetimi, veri dosyasının sağlam olduğunu ve her kaydın dengede olduğunu denetler.",
      ),
    ],
  },
  {
    id: "sorunlar",
    title: "Sık karşılaşılan sorunlar",
    summary: "En çok sorulanlar ve çözümleri.",
    sections: [
      points(
        "Ana ekrandaki para, bankamdaki parayla tutmuyor",
        "Hesabın başlangıç tutarını denetleyin.",
        "Girilmemiş ya da iki kez girilmiş bir kayıt olup olmadığına bakın.",
        "Kredi kartı, döviz ve altın ana ekrandaki paraya katılmaz.",
      ),
      text(
        "\"Bu tarih kilitli bir döneme ait\" diyor",
        "Ayarlar › Güvenlik'te bir dönem kilidi konmuş. Değişiklik gerekiyorsa önce dönem kilidini kaldırın ya da daha eski bir tarihe çekin.",
      ),
      text(
        "Kaydı yanlışlıkla iptal ettim",
        "Ayarlar › İptal edilen kayıtlar'dan kaydı bulun ve geri getirin.",
      ),
      points(
        "Excel dosyam okunmuyor",
        "Dosya Excel'de açıksa kapatın.",
        "Dosya parolayla korunuyorsa Excel'de parolasını kaldırıp yeniden kaydedin.",
        "Çok büyük dosyaları bölün: en çok 250.000 satır ve 64 MB okunur.",
      ),
      text(
        "\"Son yedek alınamadı\" uyarısı çıkıyor",
        "Ayarlar › Yedekleme'de nedenine bakın. Yedek klasörü takılı değilse takın ya da başka bir klasör seçin, sonra \"Şimdi yedek al\"a basın.",
      ),
      text(
        "\"Program verilerinizi açamadı\" diyor",
        "Programı kapatıp yeniden açın. Sorun sürerse aynı ekrandaki \"Yedekten geri yükle\" ile son yedeğinizi geri yükleyin; açılamayan dosya silinmez, saklanır.",
      ),
      text("Yazılar küçük geliyor", "Ayarlar › Görünüm'den yazı boyutunu Büyük ya da Çok büyük yapın."),
    ],
  },
  {
    id: "guncelleme",
    title: "Güncelleme ve yeniden kurulum",
    summary: "Yeni sürüme geçmek, programı kaldırmak, yeniden kurmak.",
    sections: [
      text(
        "Yeni sürüme geçmek",
        "Program kendiliğinden güncellenmez ve güncelleme olup olmadığını internetten denetlemez. Yeni sürümün kurulum dosyasını indirip çalıştırmanız yeterlidir; eski sürümün üzerine kurulur ve kayıtlarınız yerinde kalır. Yeni sürüm ilk açılışta, hiçbir şeyi değiştirmeden önce kayıtlarınızın yedeğini alır.",
        "Yine de güncellemeden önce Ayarlar › Yedekleme'den elle bir yedek alıp başka bir yere kopyalamanızı öneririz.",
      ),
      text(
        "Programı kaldırmak",
        "Programı kaldırmak veri klasörünüzü silmez. Kayıtlarınız ve yedekleriniz yerinde kalır.",
      ),
      text(
        "Bilgisayar değiştirmek ya da Windows'u yeniden kurmak",
        "Önce bir yedek alıp güvenli bir yere kopyalayın. Yeni kurulumdan sonra programı kurun, ilk defterinizi açın ve Ayarlar › Yedekleme'den yedeği geri yükleyin; yedekteki kayıtlar bu defterin yerine gelir.",
      ),
      text("Sürüm numarası", "Kullandığınız sürümü Ayarlar › Hakkında'da ve açık menünün en altında görürsünüz."),
    ],
  },
];

export function helpTopicOf(id: string | null): HelpTopic {
  return HELP_TOPICS.find((topic) => topic.id === id) ?? HELP_TOPICS[0];
}
