// The Turkish message of every error code, in catalogue order: what went wrong, what happened to the data, what to do.

export const errorMessages = {
  backend_unavailable: "Program arka ucuna ulaşılamıyor. Verilerinize dokunulmadı. Programı kapatıp yeniden açın.",
  data_dir_not_writable:
    "Veri klasörü hazırlanamadı: {{path}}. Verilerinize dokunulmadı. Klasöre yazma izniniz olduğunu ve diskte boş yer bulunduğunu denetleyin.",
  invalid_response:
    "Programdan beklenmeyen bir yanıt geldi. Verilerinize dokunulmadı. Programı yeniden açın; sorun sürerse güncel sürümü kurun.",
  unexpected: "Beklenmeyen bir sorun oluştu. Verilerinize dokunulmadı. Programı kapatıp yeniden açın.",
  database_open_failed:
    "Veritabanı dosyası açılamadı. Verilerinize dokunulmadı. Programı kapatıp yeniden açın; sorun sürerse bilgisayarı yeniden başlatın.",
  database_newer_than_app:
    "Verileriniz bu programın daha yeni bir sürümüyle kaydedilmiş. Verilerinize dokunulmadı. Programın güncel sürümünü kurun.",
  migration_failed:
    "Program güncellenirken verileriniz yeni sürüme taşınamadı. Verileriniz güncellemeden önceki haliyle duruyor ve yedeği alındı. Programı yeniden açın; sorun sürerse önceki sürümü kurun.",
  database_integrity_failed:
    "Veri dosyasında bir tutarsızlık bulundu. Zarar büyümesin diye kayıt yapılmıyor. Son yedeğinizden geri yükleyin.",
  backup_failed:
    "Yedek alınamadı. Verileriniz güvende ama yedeklenmedi. Yedek klasörüne yazılabildiğini ve diskte boş yer olduğunu denetleyin.",
  backup_corrupt: "Bu yedek dosyası bozuk ya da eksik. Mevcut verilerinize dokunulmadı. Başka bir yedek dosyası deneyin.",
  backup_from_newer_version:
    "Bu yedek, programın daha yeni bir sürümüyle alınmış. Mevcut verilerinize dokunulmadı. Programın güncel sürümünü kurup yeniden deneyin.",
  backup_not_readable:
    "Yedek dosyası okunamadı. Mevcut verilerinize dokunulmadı. Dosyanın yerinde olduğunu ve açılabildiğini denetleyin.",
  restore_failed:
    "Geri yükleme tamamlanamadı. Verileriniz geri yüklemeden önceki haliyle duruyor. Diskte boş yer olduğunu denetleyip yeniden deneyin.",
  disk_full: "Diskte yer kalmadı. Kaydınız yapılmadı. Yer açıp yeniden deneyin.",
  database_error:
    "Kayıt sırasında beklenmeyen bir sorun oluştu. Kaydınız yapılmadı, önceki verileriniz duruyor. Yeniden deneyin.",
  period_locked:
    "Bu tarih kilitli bir döneme ait. Kaydınız değişmedi. Değişiklik için önce dönem kilidinin kaldırılması gerekir.",
  amount_overflow: "Tutar programın tutabileceğinden büyük. Kaydınız yapılmadı. Tutarı denetleyin.",
  invalid_amount: "Tutar anlaşılamadı. Kaydınız yapılmadı. Örnek: 1.250,50",
  too_many_decimals:
    "Tutarda kuruştan küçük bir kısım var. Kaydınız yapılmadı. En çok iki ondalık hane yazın, örnek: 12,35",
  amount_must_be_positive: "Tutar sıfırdan büyük olmalı. Kaydınız yapılmadı.",
  invalid_date: "Tarih geçerli değil. Kaydınız yapılmadı. Örnek: 26.11.2026",
  insufficient_quantity:
    "Bu hesapta o kadar para yok. Kaydınız yapılmadı. Tutarı denetleyin ya da önce hesaba giren parayı kaydedin.",
  refund_exceeds_original: "İade tutarı, ilk kaydın tutarından fazla olamaz. Kaydınız yapılmadı.",
  already_exists: "Bu adla bir kayıt zaten var. Yeni kayıt yapılmadı. Başka bir ad seçin.",
  name_required: "Bir ad yazmanız gerekiyor. Kaydınız yapılmadı.",
  entry_not_editable: "Bu kayıt şu an değiştirilemiyor (iptal edilmiş olabilir). Kaydınız değişmedi.",
  sample_book_isolated: "Demo defteri gerçek defterlerinizle karıştırılamaz. Hiçbir kayıt yapılmadı.",
  transfer_same_account: "Para aynı hesaptan aynı hesaba aktarılamaz. Kaydınız yapılmadı. Farklı bir hesap seçin.",
  name_too_long: "Ad çok uzun. Kaydınız yapılmadı. En çok 60 harf yazın.",
  profile_required: "Bir kullanım amacı seçmeniz gerekiyor. Hiçbir değişiklik yapılmadı.",
  unknown_profile: "Seçilen kullanım amacı tanınmadı. Hiçbir değişiklik yapılmadı. Listeden birini seçin.",
  unknown_module: "Bu bölüm tanınmadı. Hiçbir değişiklik yapılmadı.",
  not_found: "Aradığınız kayıt bulunamadı (silinmiş olabilir). Hiçbir değişiklik yapılmadı.",
  account_not_found:
    "Seçtiğiniz hesap ya da kategori bu defterde bulunamadı. Kaydınız yapılmadı. Listeden yeniden seçin.",
  entry_not_found: "Kayıt bulunamadı (silinmiş olabilir). Hiçbir değişiklik yapılmadı.",
  category_mismatch: "Seçtiğiniz kategori bu kayıt türüne uymuyor. Kaydınız yapılmadı. Listeden yeniden seçin.",
  invalid_account_kind: "Bu hesap burada kullanılamaz. Kaydınız yapılmadı. Listeden başka bir hesap seçin.",
  book_archived: "Bu defter arşivde. Açmak için önce Ayarlar › Defter bölümünden arşivden çıkarın.",
  last_book: "Bu sizin tek defteriniz; arşivlenemez ve silinemez. Önce başka bir defter açın.",
  confirmation_mismatch: "Yazdığınız ad defterin adıyla aynı değil. Defter silinmedi.",
  demo_exists: "Zaten bir demo defteriniz var. Yenisi oluşturulmadı.",
  book_is_being_deleted: "Bu defter silinirken kayıt yapılamaz. Kaydınız yapılmadı.",
  invalid_backup_settings:
    "Yedekleme ayarı geçerli değil. Ayarınız değişmedi. Listedeki seçeneklerden birini seçin.",
  backup_location_not_writable:
    "Seçtiğiniz klasöre yedek yazılamıyor. Ayarınız değişmedi. Başka bir klasör seçin ya da klasörün takılı ve yazılabilir olduğunu denetleyin.",
  account_archived:
    "Bu kayıt arşivdeki bir hesabı ya da kategoriyi kullanıyor. Kaydınız değişmedi. Önce onu arşivden çıkarın ya da başka birini seçin.",
  account_has_balance:
    "Bu hesapta hâlâ para (ya da borç) var; arşivlenemez. Hesap arşivlenmedi. Önce içindeki tutarı başka bir hesaba aktarın.",
  last_account: "Bu sizin son para hesabınız; arşivlenemez. Hesap arşivlenmedi. Önce başka bir hesap ekleyin.",
  currency_required: "Döviz hesabı için bir para birimi seçin. Hesap eklenmedi.",
  unknown_currency: "Seçilen para birimi tanınmadı. Hiçbir değişiklik yapılmadı. Listeden birini seçin.",
  invalid_currency: "Seçilen para birimi tanınmadı. Hiçbir değişiklik yapılmadı. Listeden birini seçin.",
  exchange_rate_required: "Dövizli kayıt için kuru yazmanız gerekiyor. Kaydınız yapılmadı. Örnek: 34,50",
  exchange_rate_not_expected:
    "Bu hesap defterin para biriminde; kur yazılmaz. Kaydınız yapılmadı. Kur alanını boşaltın.",
  invalid_exchange_rate: "Kur anlaşılamadı. Kaydınız yapılmadı. Örnek: 34,50",
  invalid_tax_rate: "KDV oranı anlaşılamadı. Kaydınız yapılmadı. Listeden bir oran seçin.",
  vat_not_supported_for_foreign:
    "Dövizli hesapla yapılan kayıtta KDV girilemiyor. Kaydınız yapılmadı. KDV'yi kaldırın ya da defterin para birimindeki bir hesap seçin.",
  holding_has_no_cost:
    "Bu döviz hesabında harcanacak para görünmüyor. Kaydınız yapılmadı. Önce hesaba para girişini kaydedin.",
  foreign_history_conflict:
    "Bu kayıttan sonra aynı döviz hesabından para çıkışı yapılmış. Kaydınız değişmedi. Önce sonraki çıkış kayıtlarını düzeltin ya da iptal edin.",
  received_amount_required:
    "İki hesabın para birimi farklı; karşı hesaba geçen tutarı da yazın. Transfer kaydedilmedi.",
  transfer_currency_mismatch:
    "Bu iki hesabın para birimi farklı. Transfer kaydedilmedi. Karşı hesaba geçen tutarı da yazın.",
  transfer_between_currencies_unsupported:
    "İki farklı döviz arasında doğrudan transfer yapılamıyor. Transfer kaydedilmedi. Önce defterin para birimindeki bir hesaba, sonra oradan diğer döviz hesabına aktarın.",
  transfer_fee_not_supported:
    "Bu transferde masraf alanı kullanılamıyor. Transfer kaydedilmedi. Masrafı ayrı bir gider olarak ekleyin.",
  card_payment_needs_base_account:
    "Kart borcu döviz hesabından ödenemiyor. Ödeme kaydedilmedi. Defterin para birimindeki bir hesap seçin.",
  entry_kind_is_fixed:
    "Bu kaydın türü değiştirilemez. Kaydınız değişmedi. Kaydı iptal edip doğru türde yeniden girin.",
  category_too_deep: "Alt kategorinin altına kategori eklenemiyor. Kategori eklenmedi. Üst kategoriyi seçin.",
  category_has_children:
    "Bu kategorinin alt kategorileri var. Birleştirme yapılmadı. Önce alt kategorileri birleştirin ya da arşivleyin.",
  category_merge_same: "Bir kategori kendisiyle birleştirilemez. Hiçbir değişiklik yapılmadı. Başka bir kategori seçin.",
  duplicate_request: "Bu kayıt zaten yapılmış. İkinci kez kaydedilmedi.",
  party_not_found: "Seçtiğiniz kişi bu defterde bulunamadı. Kaydınız yapılmadı. Listeden yeniden seçin.",
  party_required: "Vadeli kayıt için bir kişi seçmeniz gerekiyor. Kaydınız yapılmadı.",
  party_has_balance:
    "Bu kişiyle açık borç ya da alacak var; arşivlenemez. Kişi arşivlenmedi. Önce kayıtları kapatın.",
  invalid_party_role: "Kişinin türü tanınmadı. Kaydınız yapılmadı. Listeden birini seçin.",
  text_too_long: "Yazdığınız metin çok uzun. Kaydınız yapılmadı. Kısaltıp yeniden deneyin.",
  debt_not_found: "Borç ya da alacak kaydı bulunamadı (iptal edilmiş olabilir). Hiçbir değişiklik yapılmadı.",
  invalid_debt_origin: "Kaydın nasıl oluştuğunu seçmeniz gerekiyor. Kaydınız yapılmadı.",
  account_required: "Bir hesap seçmeniz gerekiyor. Kaydınız yapılmadı.",
  category_required: "Bir kategori seçmeniz gerekiyor. Kaydınız yapılmadı.",
  debt_needs_base_account:
    "Bu işlem döviz hesabıyla yapılamıyor. Kaydınız yapılmadı. Defterin para birimindeki bir hesap seçin.",
  payment_exceeds_remaining:
    "Yazdığınız tutar kalan tutardan fazla. Kaydınız yapılmadı. Kalan tutarı ya da daha azını yazın.",
  debt_below_paid: "Tutar, şimdiye kadar tahsil edilenden (ödenenden) az olamaz. Kaydınız değişmedi.",
  debt_has_payments:
    "Bu kayda bağlı tahsilat, ödeme ya da kapatma var. Kayıt iptal edilmedi. Önce onları iptal edin.",
  debt_edit_in_transaction_form:
    "Bu borç ya da alacak bir gelir ya da gider kaydından doğdu. Kaydınız değişmedi. Değişikliği o kaydın kendi formunda yapın.",
  deferred_is_fixed:
    "Vadeli kayıt peşine, peşin kayıt vadeliye çevrilemez. Kaydınız değişmedi. Kaydı iptal edip yeniden girin.",
  debt_party_is_fixed:
    "Vadeli kaydın kişisi değiştirilemez. Kaydınız değişmedi. Kaydı iptal edip doğru kişiyle yeniden girin.",
  entry_has_refunds: "Bu kaydın iadesi yapılmış. Kayıt değişmedi. Önce iadeyi iptal edin.",
  refund_original_invalid:
    "Bu kayıt için iade yapılamıyor. Hiçbir kayıt yapılmadı. İade yalnız gelir ve gider kayıtlarında yapılır.",
  restore_needs_original:
    "Bu kaydın bağlı olduğu kayıt iptal edilmiş. Kayıt geri getirilmedi. Önce asıl kaydı geri getirin.",
  loan_not_found: "Kredi bulunamadı (iptal edilmiş olabilir). Hiçbir değişiklik yapılmadı.",
  loan_has_payments: "Bu kredinin ödemeleri var. Kredi iptal edilmedi. Önce ödemeleri iptal edin.",
  loan_already_closed: "Bu kredi kapanmış. Ödeme kaydedilmedi.",
  installment_not_found: "Taksit bulunamadı. Hiçbir değişiklik yapılmadı. Ödeme planını yeniden açın.",
  invalid_loan_terms:
    "Kredi bilgileri geçerli değil. Kredi kaydedilmedi. Tutarı, taksit sayısını ve tarihleri denetleyin.",
  loan_not_amortizing:
    "Bu faiz oranıyla taksitler borcu kapatmıyor. Kredi kaydedilmedi. Taksit tutarını ya da faiz oranını denetleyin.",
  amount_required: "Bir tutar yazmanız gerekiyor. Kaydınız yapılmadı. Örnek: 1.250,50",
  interest_rate_required: "Faiz oranını yazmanız gerekiyor. Kaydınız yapılmadı. Örnek: 3,49",
  invalid_interest_rate: "Faiz oranı anlaşılamadı. Kaydınız yapılmadı. Örnek: 3,49",
  loan_fee_needs_account: "Kredi masrafı için bir ödeme hesabı seçmeniz gerekiyor. Kredi kaydedilmedi.",
  invalid_installment_count:
    "Taksit sayısı geçerli değil. Kaydınız yapılmadı. 2 ile 120 arasında bir sayı seçin.",
  installments_need_card:
    "Taksit yalnız kredi kartıyla yapılan harcamada olur. Kaydınız yapılmadı. Kredi kartını seçin ya da tek çekim yapın.",
  invalid_statement_day: "Gün 1 ile 31 arasında olmalı. Kaydınız yapılmadı.",
  builtin_tax_rate: "Hazır KDV oranları kaldırılamaz. Hiçbir değişiklik yapılmadı.",
  interbook_same_book: "Para aynı deftere aktarılamaz. Aktarım yapılmadı. Başka bir defter seçin.",
  invalid_recurrence:
    "Tekrarlama bilgisi geçerli değil. Kaydınız yapılmadı. Sıklığı, başlangıç ve bitiş tarihini denetleyin.",
  invalid_date_range:
    "Tarih aralığı geçerli değil. Hiçbir değişiklik yapılmadı. Bitiş tarihi başlangıçtan önce olamaz.",
  recurring_not_found: "Düzenli kalem bulunamadı. Hiçbir değişiklik yapılmadı.",
  recurring_ended: "Bu düzenli kalem sonlandırılmış. Hiçbir değişiklik yapılmadı.",
  recurring_status_invalid: "Düzenli kalem şu anki durumunda bu işleme uygun değil. Hiçbir değişiklik yapılmadı.",
  occurrence_not_pending: "Bu tarih artık beklemede değil. Hiçbir değişiklik yapılmadı. Listeyi yenileyip yeniden bakın.",
  occurrence_already_done: "Bu tarihin kaydı zaten yapılmış. İkinci kez kaydedilmedi.",
  recurring_needs_base_account:
    "Düzenli kalem döviz hesabına bağlanamıyor (her kayıt için kur gerekir). Kaydınız yapılmadı. Defterin para birimindeki bir hesap seçin.",
  repeat_not_supported:
    'Vadeli, dövizli, KDV\'li ya da taksitli kayıt düzenli yapılamıyor. Kaydınız yapılmadı. "Bu işlem düzenli tekrarlanıyor" işaretini kaldırın ya da kalemi Düzenli İşlemler ekranından tanımlayın.',
  write_off_needs_receivable: "Yalnız alacaklar tahsil edilemeyen alacak olarak kapatılabilir. Hiçbir kayıt yapılmadı.",
  debt_already_closed: "Bu borç ya da alacak zaten kapanmış. Kaydınız yapılmadı.",
  installment_has_payment: "Bu taksite ödeme yapılmış; değiştirilemez. Plan değişmedi. Önce ödemeyi iptal edin.",
  installment_breakdown_invalid:
    "Taksitin anapara, faiz ve vergi toplamı taksit tutarını tutmuyor. Plan değişmedi. Tutarları denetleyin.",
  installment_principal_fixed:
    "Bu taksitin anaparası {{principal}} olarak kalmalıdır (kredinin toplam anaparası değişmez). Plan değişmedi. Taksit tutarını anapara + faiz + vergi olacak şekilde yazın.",
  installment_exceeds_balance:
    "Taksitin anaparası kalan kredi borcundan fazla. Plan değişmedi. Daha küçük bir tutar yazın.",
  activity_not_found: "Faaliyet bulunamadı (arşivlenmiş olabilir). Hiçbir değişiklik yapılmadı.",
  invalid_activity_kind: "Faaliyet türü tanınmadı. Kaydınız yapılmadı. Listeden birini seçin.",
  invalid_quantity: "Miktar anlaşılamadı. Kaydınız yapılmadı. Örnek: 12,5",
  goal_not_found: "Birikim hedefi bulunamadı. Hiçbir değişiklik yapılmadı.",
  goal_needs_base_account:
    "Birikim hedefi döviz hesabına bağlanamıyor. Kaydınız yapılmadı. Defterin para birimindeki bir hesap seçin.",
  gold_history_conflict:
    "Bu kayıttan sonra aynı altından satış yapılmış. Kaydınız değişmedi. Önce sonraki satışları iptal edin.",
  unknown_gold_type: "Seçilen altın türü tanınmadı. Kaydınız yapılmadı. Listeden birini seçin.",
  insufficient_gold: "Elinizde o kadar altın görünmüyor. Kaydınız yapılmadı. Miktarı denetleyin.",
  unknown_report: "Bu rapor tanınmıyor.",
  unknown_export_format: "Bu dosya biçimi desteklenmiyor.",
  export_failed: "Dosya hazırlanamadı. Yeniden deneyin.",
  export_too_large: "Rapor bir Excel sayfasına sığmayacak kadar uzun. Dönemi daraltın ya da CSV olarak kaydedin.",
  export_write_failed:
    "Dosya kaydedilemedi. Dosya açıksa kapatın ya da başka bir klasör seçin.",
  output_not_found: "Bu hasat ya da üretim kaydı bulunamadı; daha önce silinmiş olabilir. Hiçbir şey değiştirilmedi.",
  import_unsupported_file:
    "Bu dosya türü desteklenmiyor. Excel (xlsx, xls) ya da CSV dosyası seçin.",
  import_too_large: "Dosya çok büyük. En çok 250.000 satır ve 64 MB aktarılabilir; dosyayı bölün.",
  import_unreadable:
    "Dosya okunamadı. Dosya başka bir programda açıksa kapatın; bozuk olmadığından emin olun.",
  import_sheet_not_found: "Seçilen çalışma sayfası dosyada bulunamadı.",
  import_mapping_invalid: "Sütun eşleştirmesi anlaşılamadı. Sütunları yeniden eşleştirin.",
  import_field_mapped_twice:
    "Aynı alan iki sütuna eşlenmiş. Her alan için tek sütun seçin.",
  import_date_column_required: "Tarih sütununu seçin.",
  import_amount_column_required: "Tutarın hangi sütunda olduğunu seçin (Gelir, Gider ya da Tutar).",
  import_amount_columns_conflict:
    "\"Tutar\" sütunu, \"Gelir\" ya da \"Gider\" sütunuyla birlikte seçilemez. Birini aktarım dışında bırakın.",
  import_needs_choice:
    "Tarih ya da tutar biçimi belirsiz. Yukarıdaki seçimi yapmadan aktarım yapılamaz.",
  import_nothing: "Aktarılacak satır yok.",
  import_not_found: "Bu aktarım bulunamadı.",
  import_already_undone: "Bu aktarım daha önce geri alınmış.",
  category_not_found: "Seçtiğiniz kategori bu defterde bulunamadı. Kaydınız yapılmadı. Listeden yeniden seçin.",
  unknown_template: "Bu şablon tanınmadı. Dosya kaydedilmedi. Listeden bir şablon seçin.",
  import_row_missing_date: "Tarih yazılmamış.",
  import_row_invalid_date: "Tarih okunamadı (ör. 26.11.2026 biçiminde olmalı; yıl dört haneli).",
  import_row_ambiguous_date: "Tarih iki biçimde okunabiliyor; gün mü önce, ay mı? Yukarıdan seçin.",
  import_row_period_locked: "Tarih kilitli bir döneme ait; bu satır aktarılamaz.",
  import_row_missing_account: "Hesap yazılmamış ve varsayılan hesap seçilmemiş.",
  import_row_unknown_account: "Bu adda bir hesap defterde yok.",
  import_row_invalid_amount: "Tutar okunamadı ya da kuruştan küçük kesir içeriyor.",
  import_row_ambiguous_amount: "Tutar iki biçimde okunabiliyor (ör. 1.234); ondalık ayracını yukarıdan seçin.",
  import_row_missing_amount: "Tutar yazılmamış.",
  import_row_zero_amount: "Tutar sıfır.",
  import_row_negative_amount: "Tutar eksi; bu sütunda eksi tutar aktarılamaz.",
  import_row_both_amounts: "Aynı satırda hem gelir hem gider yazılmış.",
  import_row_unknown_kind: "İşlem türü anlaşılamadı (Gelir ya da Gider olmalı).",
  import_row_currency_mismatch: "Para birimi, hesabın para biriminden farklı.",
  import_row_missing_rate: "Dövizli hesap için kur yazılmamış; kur tahmin edilmez.",
  import_row_missing_category: "Kategori yazılmamış ve varsayılan kategori seçilmemiş.",
  import_row_unknown_category: "Bu kategori defterde yok (onayınızla oluşturulabilir).",
  import_row_unknown_party: "Bu kişi defterde yok (onayınızla oluşturulabilir).",
  import_row_unknown_activity: "Bu faaliyet defterde yok. Önce faaliyeti ekleyin ya da sütunu aktarım dışında bırakın.",
  app_locked: "Program kilitli. Devam etmek için parolanızı girin.",
  lock_not_enabled: "Uygulama kilidi kullanılmıyor.",
  lock_already_enabled: "Uygulama kilidi zaten etkin.",
  lock_wrong_password: "Parola yanlış. {{remaining}} deneme hakkınız kaldı; sonra beklemeniz gerekecek.",
  lock_wrong_recovery_code: "Kurtarma kodu yanlış. {{remaining}} deneme hakkınız kaldı; sonra beklemeniz gerekecek.",
  lock_wait: "Çok sayıda yanlış deneme yapıldı. {{seconds}} saniye sonra yeniden deneyin.",
  lock_password_too_short: "Parola en az {{min}} karakter olmalı.",
  lock_password_too_long: "Parola çok uzun. En çok 128 karakter yazın.",
  lock_record_corrupt: "Kilit bilgisi okunamadı. Son sağlam yedeğinizi geri yüklemeniz gerekebilir.",
  lock_hash_failed: "Parola işlenemedi. Hiçbir şey değiştirilmedi; yeniden deneyin.",
  random_source_unavailable:
    "Bilgisayarın rastgele sayı kaynağına ulaşılamadı. Hiçbir şey değiştirilmedi; yeniden deneyin.",
  operation_in_progress: "Şu anda başka bir aktarım ya da geri alma sürüyor. Bitmesini bekleyin.",
  file_not_selected: 'Bu dosya seçilmemiş. Dosyayı "Dosya seç" düğmesiyle yeniden seçin.',
  import_password_protected:
    "Bu dosya parolayla korunuyor; program açamaz. Dosyayı Excel'de açın, parolasını kaldırıp yeniden kaydedin ve o dosyayı seçin.",
  invalid_history_filter: "Bu görünüm bulunamadı.",
  lock_date_in_future: "Kilit tarihi bugünden ileri olamaz; yoksa yeni kayıt giremezdiniz. Bugünü ya da daha eski bir günü seçin.",
  refund_exceeds_open_balance:
    'İade tutarı kalan açık tutardan fazla. Hiçbir kayıt yapılmadı. Fazlası için parayla iade seçeneğini kullanın.',
  refund_exceeds_paid:
    'Parayla iade, alınıp verilen paradan fazla olamaz. Hiçbir kayıt yapılmadı. Kalan için açık tutardan düşme seçeneğini kullanın.',
  refund_account_is_fixed: "Dövizli kayıtta iade yalnız kaydın yapıldığı hesaba döner. Hiçbir kayıt yapılmadı.",
  debt_has_refunds: "Bu kayda bağlı iade var; iptal edilirse iade dayanaksız kalır. Önce iadeyi iptal edin.",
  promotion_unknown: "Bu tanıtım bulunamadı.",
  browser_open_failed: "İnternet tarayıcısı açılamadı. Adresi tarayıcınıza elle yazabilirsiniz.",
  // Codes the screens can meet beyond the catalogue above.
  import_row_income_on_card: "Kredi kartına gelir yazılamaz. Satırı bir nakit ya da banka hesabına aktarın.",
  import_row_zero_base_amount: "Bu tutar kurla çevrilince defterin para biriminde bir kuruştan az ediyor; aktarılamaz.",
  import_row_name_too_long: "Açılacak kategori ya da kişi adı 60 karakterden uzun. Adı kısaltın.",
  import_row_category_name_taken:
    "Bu ad arşivdeki bir kategoride ya da bir sistem hesabında kullanılıyor; bu adla yeni kategori açılamaz. Başka bir ad yazın ya da arşivdeki kategoriyi geri alın.",
  import_row_insufficient_quantity: "Dövizli hesapta, önceki satırlar da sayılınca, bu satırın harcadığı kadar para yok.",
  import_row_holding_has_no_cost: "Dövizli hesaptaki paranın bu kadarının maliyeti bir kuruşu bulmuyor; satır aktarılamaz.",
  import_row_amount_overflow: "Bu tutarla defterin toplamları programın sayabileceği sınırı aşar; satır aktarılamaz.",
  backup_format_unsupported:
    "Bu yedek dosyası, bu sürümün okuyamadığı bir biçimde yazılmış. Mevcut verilerinize dokunulmadı. Programın güncel sürümünü kurup yeniden deneyin ya da başka bir yedek dosyası seçin.",
  revision_snapshot_corrupt:
    'Bu kaydın eski bir hali okunamadı; veri dosyası zarar görmüş olabilir. Kayıtlarınıza dokunulmadı. Ayarlar › Güvenlik\'teki "Şimdi denetle" ile denetleyin; sorun sürerse son sağlam yedeğinizi geri yükleyin.',
  import_changed_since_preview:
    "Ön izlemeden sonra dosya ya da defter değişti. Ön izleme yenilendi; kayıtları denetleyip yeniden onaylayın.",
  restored_database_not_opened:
    "Yedek geri yüklendi, ancak veritabanı şu an açılamadı. Geri yüklenen verileriniz yerinde duruyor. Biraz sonra yeniden deneyin; sorun sürerse programı kapatıp yeniden açın.",
} as const;

export type ErrorCode = keyof typeof errorMessages;
