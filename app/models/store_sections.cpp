// The home-page section types: keys, fields, limits and starting data. The storefront reads
// the same "data" keys and option values, so these tables are a stored format.

#include <QRandomGenerator>
#include <iterator>

#include "models/store_design.h"

namespace {

using K = FieldKind;
using V = SeedValue::Kind;

// Help text shared by every link field of buttons, gallery images, cards and slider images. It
// tells the merchant that a link may be a path inside the store such as /products, or a full
// outside address.
constexpr const char* kLinkHelp = "رابط داخلي مثل /products أو رابط كامل لموقع خارجي.";
// Help text shared by the products fields of the grid and the shelf. It tells the merchant to
// search by name or SKU, and that picked products appear in the order they are added.
constexpr const char* kPickedHelp = "ابحث بالاسم أو الـSKU واضغط لتضيف. بتظهر بالترتيب يلي بتحطّه.";

// Product sources of the grid and shelf sections. "picked" is the value fieldShown looks for: only
// with source "picked" does the section's product_ids field appear. The first entry, "latest", is
// both the seeded source and what choiceIndex shows when none is stored.
constexpr FieldOption kSource[] = {{"latest", "الأحدث إضافة"},
                                   {"discounted", "المنتجات المخفّضة"},
                                   {"top_rated", "الأعلى تقييماً"},
                                   {"picked", "منتجات أختارها بإيدي"}};
// Sources for one tab of the tabs section. These are kSource's values without "picked", and a
// tab's fields include no products field, so tabs draw only automatic selections.
constexpr FieldOption kTabSource[] = {
    {"latest", "الأحدث إضافة"}, {"discounted", "المنتجات المخفّضة"}, {"top_rated", "الأعلى تقييماً"}};
// The sixteen icon names a trust card can store in its "icon". A card without a stored icon shows
// "truck", the first entry, in the editor.
constexpr FieldOption kTrustIcons[] = {
    {"truck", "شاحنة (شحن)"}, {"shield", "درع (ضمان)"}, {"refresh", "إرجاع"},        {"headset", "دعم"},
    {"star", "نجمة"},         {"gift", "هدية"},         {"credit-card", "بطاقة دفع"}, {"clock", "ساعة"},
    {"award", "جائزة"},       {"heart", "قلب"},         {"lock", "قفل (أمان)"},      {"package", "صندوق"},
    {"sparkles", "لمعة"},     {"thumbs-up", "إعجاب"},   {"map-pin", "موقع"},         {"phone", "هاتف"}};
// Used only by richtext's image_side. Its first value, "end", is also what the richtext seed
// stores, so a new section and one missing the key show the same choice.
constexpr FieldOption kImageSideEnd[] = {{"end", "يسار النص"}, {"start", "يمين النص"}};
// The countdown's "expired" choice: "hide" comes first and is seeded. expired_text has no showIf,
// so its field stays visible whichever option is chosen.
constexpr FieldOption kExpired[] = {{"hide", "يختفي القسم"}, {"message", "يعرض رسالة انتهاء"}};
// The imagetext height choice. "tall" is first and seeded.
constexpr FieldOption kHeight[] = {{"tall", "طويل (يملأ الشاشة)"}, {"medium", "متوسط"}, {"short", "قصير (شريط)"}};
// Where imagetext puts its text over the image. "middle" is first and seeded.
constexpr FieldOption kTextPos[] = {{"middle", "وسط الصورة"}, {"bottom", "أسفل الصورة"}, {"top", "أعلى الصورة"}};
// Three-way alignment for imagetext. story uses kAlign2, which drops "end".
constexpr FieldOption kAlign3[] = {{"center", "وسط"}, {"start", "يمين"}, {"end", "يسار"}};
// The imagetext overlay. "scrim" is first and seeded, and "none" comes last.
constexpr FieldOption kOverlay[] = {
    {"scrim", "داكنة (كلام أبيض)"}, {"light", "فاتحة (كلام أسود)"}, {"none", "بلا تعتيم"}};
// The shelf card sizes, listed "medium", "large", "small" so the seeded "medium" is index 0.
constexpr FieldOption kShelfSize[] = {{"medium", "متوسط"}, {"large", "كبير"}, {"small", "صغير (يعرض أكثر)"}};
constexpr FieldOption kAlign2[] = {{"center", "وسط"}, {"start", "يمين"}};
// The story font size. "large" is first and seeded.
constexpr FieldOption kStorySize[] = {{"large", "كبير"}, {"medium", "متوسط"}};
constexpr FieldOption kSplitSide[] = {{"start", "يمين"}, {"end", "يسار"}};
// The split section's space ratio. "even" is first and seeded.
constexpr FieldOption kSplitRatio[] = {{"even", "نصف ونصف"}, {"wide_image", "الصورة أوسع"}, {"wide_text", "النص أوسع"}};
constexpr FieldOption kTabsLayout[] = {{"shelf", "رفّ يُسحب جانبياً"}, {"grid", "شبكة"}};
constexpr FieldOption kCoverShape[] = {{"curved", "مقوّسة"}, {"straight", "مستقيمة"}};
// The slider banner shape. "wide" is first and seeded.
constexpr FieldOption kSliderRatio[] = {{"wide", "عريض (٥:٢)"}, {"standard", "أعلى (١٦:٩)"}};
// The catalog sort order. "latest" is first and seeded.
constexpr FieldOption kSort[] = {
    {"latest", "الأحدث أولاً"}, {"popular", "الأكثر طلباً"}, {"price_asc", "الأرخص أولاً"}, {"price_desc", "الأغلى أولاً"}};
// The catalog density, named by products per row on a computer. "comfortable" is first and seeded.
constexpr FieldOption kDensity[] = {{"comfortable", "٣ على الكمبيوتر"}, {"compact", "٤ على الكمبيوتر"}};

// 1. hero
constexpr SectionField kHero[] = {
    {.key = "image", .label = "صورة الخلفية", .kind = K::image,
     .help = "صورة عريضة وواضحة (١٦٠٠×٩٠٠ أو أكبر). بدون صورة يظهر تدرّج بلون متجرك — وهذا خيار نظيف تماماً."},
    {.key = "eyebrow", .label = "سطر صغير فوق العنوان", .kind = K::text,
     .help = "جملة قصيرة داخل شارة فوق العنوان. اتركها فارغة لتختفي.", .hint = "منتجات جديدة كل أسبوع"},
    {.key = "title", .label = "العنوان الرئيسي", .kind = K::text,
     .help = "أكبر نص في متجرك — اجعله قصيراً وواضحاً (٣ إلى ٧ كلمات).", .hint = "اكتشف أسلوبك المميّز"},
    {.key = "subtitle", .label = "الوصف", .kind = K::multiline, .help = "سطر أو سطرين يشرحان ما يميّز متجرك."},
    {.key = "cta_text", .label = "نص الزر", .kind = K::text, .hint = "تسوّق الآن"},
    {.key = "cta_link", .label = "رابط الزر", .kind = K::text, .help = kLinkHelp, .hint = "/products"},
    {.key = "trust_a", .label = "سطر طمأنة ١", .kind = K::text,
     .help = "يظهر بأيقونة صغيرة تحت الزر. اتركه فارغًا ليختفي.", .hint = "ضمان الاسترجاع ١٤ يوم"},
    {.key = "trust_b", .label = "سطر طمأنة ٢", .kind = K::text, .hint = "منتجات أصلية ١٠٠٪"},
    {.key = "show_stats", .label = "إظهار أرقام المتجر", .kind = K::boolean,
     .help = "ثلاثة أرقام تبني الثقة. لا تكتب أرقاماً غير حقيقية — الزبون يلاحظ."},
    {.key = "stat1_value", .label = "الرقم ١", .kind = K::text, .hint = "+١٢٠٠", .showIf = "show_stats"},
    {.key = "stat1_label", .label = "وصف الرقم ١", .kind = K::text, .hint = "منتج متاح", .showIf = "show_stats"},
    {.key = "stat2_value", .label = "الرقم ٢", .kind = K::text, .hint = "+٨٥٠٠", .showIf = "show_stats"},
    {.key = "stat2_label", .label = "وصف الرقم ٢", .kind = K::text, .hint = "عميل سعيد", .showIf = "show_stats"},
    {.key = "stat3_value", .label = "الرقم ٣", .kind = K::text, .hint = "٤.٩ ★", .showIf = "show_stats"},
    {.key = "stat3_label", .label = "وصف الرقم ٣", .kind = K::text, .hint = "تقييم المتجر", .showIf = "show_stats"},
};
// The hero seed stores an empty title and subtitle and turns show_stats off. Each stat field above
// carries showIf "show_stats", so fieldShown hides all six until the switch is turned on. image,
// eyebrow and the two trust lines are not seeded, so a new hero has no such keys.
constexpr SeedValue kHeroSeed[] = {{"title", V::Text, ""},
                                   {"subtitle", V::Text, ""},
                                   {"cta_text", V::Text, "تسوّق الآن"},
                                   {"cta_link", V::Text, "/products"},
                                   {"show_stats", V::Flag, nullptr, 0, false}};

// 2. categories
constexpr SectionField kCategories[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "اختر من فئاتنا"},
    {.key = "title", .label = "عنوان القسم", .kind = K::text, .hint = "تسوّق حسب الفئة"},
    {.key = "limit", .label = "عدد الفئات المعروضة", .kind = K::number,
     .help = "الباقي يظهر عند الضغط على «عرض جميع الفئات». الفئات المعروضة هي التي حدّدتها كمميّزة.", .min = 2,
     .max = 12},
};
// The seeded limit of 8 lies inside the field's 2..12. number() returns a stored value unclamped,
// and sliderPosition clamps it only for display, so a stored 20 shows at 12.
constexpr SeedValue kCategoriesSeed[] = {{"title", V::Text, "تسوّق حسب الفئة"}, {"limit", V::Number, nullptr, 8}};

// 3. products
constexpr SectionField kProducts[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "أحدث الإضافات"},
    {.key = "title", .label = "عنوان القسم", .kind = K::text, .hint = "منتجات مختارة"},
    {.key = "source", .label = "أي منتجات تظهر هنا؟", .kind = K::choice,
     .help = "الاختيار تلقائي — لا تحتاج إلى تحديث القسم يدويًا كل مرة.", .options = kSource},
    {.key = "product_ids", .label = "المنتجات", .kind = K::products, .help = kPickedHelp, .max = 24},
    {.key = "limit", .label = "عدد المنتجات", .kind = K::number, .help = "٤ أو ٨ تعطي شبكة مرتّبة على كل الشاشات.",
     .min = 2, .max = 12},
};
// With the seeded source "latest", product_ids stays hidden. Its max of 24 caps how many products
// can be picked, separately from limit's 2..12, which bounds how many are shown.
constexpr SeedValue kProductsSeed[] = {
    {"title", V::Text, "منتجات مختارة"}, {"source", V::Text, "latest"}, {"limit", V::Number, nullptr, 8}};

// 4. banner
constexpr SectionField kBanner[] = {
    {.key = "image", .label = "صورة الخلفية (اختياري)", .kind = K::image,
     .help = "بدون صورة يظهر الشريط بلون متجرك مع تدرّج أنيق."},
    {.key = "badge", .label = "شارة صغيرة", .kind = K::text, .hint = "عرض محدود"},
    {.key = "title", .label = "العنوان", .kind = K::text, .help = "إذا كان العنوان فارغًا يختفي الشريط بالكامل.",
     .hint = "تسوّق أفضل المنتجات بأفضل الأسعار"},
    {.key = "subtitle", .label = "الوصف", .kind = K::multiline},
    {.key = "cta_text", .label = "نص الزر", .kind = K::text, .hint = "اكتشف الآن"},
    {.key = "cta_link", .label = "رابط الزر", .kind = K::text, .help = kLinkHelp, .hint = "/products"},
};
// The banner is the only section with a "badge", which label() tries after title and eyebrow. So a
// banner with a blank title but a badge is listed by its badge.
constexpr SeedValue kBannerSeed[] = {
    {"title", V::Text, "عرض خاص لفترة محدودة"}, {"cta_text", V::Text, "اكتشف الآن"}, {"cta_link", V::Text, "/products"}};

// 5. trust
constexpr SectionField kTrustItem[] = {
    {.key = "icon", .label = "الأيقونة", .kind = K::choice, .options = kTrustIcons},
    {.key = "title", .label = "العنوان", .kind = K::text, .hint = "شحن سريع"},
    {.key = "desc", .label = "الوصف", .kind = K::text, .hint = "توصيل لكل المحافظات خلال ٢-٤ أيام"},
};
// A single list field whose rows use kTrustItem, with at most four rows.
constexpr SectionField kTrust[] = {
    {.key = "items", .label = "المزايا", .kind = K::list,
     .help = "أربع بطاقات كحد أقصى. أي بطاقة بلا عنوان لا تظهر — واكتب مزايا حقيقية تستطيع الالتزام بها.",
     .itemFields = kTrustItem, .maxItems = 4, .itemNoun = "ميزة", .addLabel = "إضافة ميزة"},
};
// Items with no SeedItem entries makes defaults() write "items": []. The list is present but
// empty, so label() shows the untitled placeholder for a new trust section.
constexpr SeedValue kTrustSeed[] = {{"items", V::Items}};

// 6. gallery
constexpr SectionField kGalleryItem[] = {
    {.key = "image", .label = "الصورة", .kind = K::image},
    {.key = "caption", .label = "تعليق على الصورة", .kind = K::text, .hint = "مجموعة الشتاء"},
    {.key = "link", .label = "رابط عند الضغط (اختياري)", .kind = K::text, .help = kLinkHelp, .hint = "/products"},
};
// Up to twelve rows of image, caption and link, plus the heading texts.
constexpr SectionField kGallery[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "من متجرنا"},
    {.key = "title", .label = "عنوان القسم", .kind = K::text, .hint = "صور من متجرنا"},
    {.key = "subtitle", .label = "وصف قصير", .kind = K::multiline},
    {.key = "items", .label = "الصور", .kind = K::list,
     .help = "تظهر بشكل مربّع منتظم. الصور المربّعة (١٠٠٠×١٠٠٠) تعطي أفضل نتيجة.", .itemFields = kGalleryItem,
     .maxItems = 12, .itemNoun = "صورة", .addLabel = "إضافة صورة"},
};
// A new gallery starts with its title and an empty "items" array.
constexpr SeedValue kGallerySeed[] = {{"title", V::Text, "من متجرنا"}, {"items", V::Items}};

// 7. richtext
constexpr SectionField kRichtext[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "تعرّف علينا"},
    {.key = "title", .label = "العنوان", .kind = K::text, .hint = "عن متجرنا"},
    {.key = "body", .label = "النص", .kind = K::multiline,
     .help = "اترك سطرًا فارغًا بين الفقرات ليصبح كل مقطع فقرة منفصلة. هذا القسم بديل صفحة «من نحن»."},
    {.key = "image", .label = "صورة بجانب النص", .kind = K::image,
     .help = "صورة أفقية (٤:٣). بدون صورة يأخذ النص العرض كاملاً."},
    {.key = "image_side", .label = "مكان الصورة", .kind = K::choice, .options = kImageSideEnd},
    {.key = "cta_text", .label = "نص الزر (اختياري)", .kind = K::text, .hint = "ابدأ التسوق"},
    {.key = "cta_link", .label = "رابط الزر", .kind = K::text, .help = kLinkHelp, .hint = "/products"},
};
// body is seeded as "", and image_side as "end", the first kImageSideEnd value. No image or
// cta_text is seeded, so those keys are absent until edited.
constexpr SeedValue kRichtextSeed[] = {{"title", V::Text, "عن متجرنا"},
                                       {"body", V::Text, ""},
                                       {"image_side", V::Text, "end"},
                                       {"cta_link", V::Text, "/products"}};

// 8. testimonials
constexpr SectionField kTestimonialItem[] = {
    {.key = "name", .label = "اسم العميل", .kind = K::text, .hint = "سارة م."},
    {.key = "text", .label = "الرأي", .kind = K::multiline, .hint = "وصل الطلب أسرع من المتوقع والجودة ممتازة."},
    {.key = "rating", .label = "التقييم", .kind = K::stars},
    {.key = "image", .label = "صورة العميل (اختياري)", .kind = K::image},
};
// Testimonial rows hold a stars field. stars() shows a missing or unreadable rating as 5 and
// clamps stored numbers into 0..5, so a stored "7" displays as 5 stars.
constexpr SectionField kTestimonials[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "آراء حقيقية"},
    {.key = "title", .label = "عنوان القسم", .kind = K::text, .hint = "ماذا قال عملاؤنا"},
    {.key = "items", .label = "الآراء", .kind = K::list,
     .help = "انسخ آراء عملاء حقيقيين فقط — الآراء المفبركة تضرّ بثقة متجرك أكثر مما تنفع.",
     .itemFields = kTestimonialItem, .maxItems = 9, .itemNoun = "رأي", .addLabel = "إضافة رأي"},
};
// A new testimonials section starts titled and with an empty "items" array.
constexpr SeedValue kTestimonialsSeed[] = {{"title", V::Text, "ماذا قال عملاؤنا"}, {"items", V::Items}};

// 9. video
constexpr SectionField kVideo[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "شاهد بنفسك"},
    {.key = "title", .label = "عنوان القسم", .kind = K::text, .hint = "شاهد متجرنا"},
    {.key = "subtitle", .label = "وصف قصير", .kind = K::multiline},
    {.key = "url", .label = "رابط الفيديو", .kind = K::text,
     .help = "الصق رابط يوتيوب أو فيميو، أو رابط ملف mp4 مباشر. إذا كان الرابط غير مفهوم يختفي القسم بدلًا من ظهور "
             "مشغّل معطّل.",
     .hint = "https://youtu.be/xxxxxxxxxxx"},
    {.key = "poster", .label = "صورة الغلاف", .kind = K::image,
     .help = "الصورة التي تظهر قبل التشغيل. لا يُحمَّل الفيديو إلا عندما يضغط الزائر — هذا يخفّف وزن صفحتك كثيرًا."},
};
// The url is seeded as "". The video field's help says the section hides itself when the link
// cannot be understood.
constexpr SeedValue kVideoSeed[] = {{"title", V::Text, "شاهد متجرنا"}, {"url", V::Text, ""}};

// 10. countdown
constexpr SectionField kCountdown[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "عرض ينتهي قريباً"},
    {.key = "title", .label = "العنوان", .kind = K::text, .help = "إذا كان العنوان فارغًا يختفي القسم.",
     .hint = "العرض ينتهي قريباً"},
    {.key = "subtitle", .label = "الوصف", .kind = K::multiline},
    {.key = "ends_at", .label = "وقت انتهاء العرض", .kind = K::datetime,
     .help = "يعمل العدّاد لحظيًا بتوقيت جهاز الزائر. يجب أن تحدّد وقتًا وإلا لن يظهر القسم."},
    {.key = "cta_text", .label = "نص الزر", .kind = K::text, .hint = "تسوّق قبل أن ينتهي"},
    {.key = "cta_link", .label = "رابط الزر", .kind = K::text, .help = kLinkHelp, .hint = "/products"},
    {.key = "expired", .label = "بعد انتهاء الوقت", .kind = K::choice,
     .help = "الأفضل «يختفي» — العدّاد الصفري يجعل متجرك يبدو مهجورًا.", .options = kExpired},
    {.key = "expired_text", .label = "رسالة الانتهاء", .kind = K::text, .hint = "انتهى العرض"},
};
// ends_at is seeded as "", which parseDateTime rejects, so dateTimeShown gives none until a time
// is picked. A picked time is written by dateTimeText as "YYYY-MM-DDTHH:MM" without a zone.
constexpr SeedValue kCountdownSeed[] = {{"title", V::Text, "العرض ينتهي قريباً"}, {"ends_at", V::Text, ""},
                                        {"cta_text", V::Text, "تسوّق قبل أن ينتهي"}, {"cta_link", V::Text, "/products"},
                                        {"expired", V::Text, "hide"},           {"expired_text", V::Text, "انتهى العرض"}};

// 11. imagetext
constexpr SectionField kImagetext[] = {
    {.key = "image", .label = "الصورة", .kind = K::image,
     .help = "صورة عريضة وعالية الجودة (١٦٠٠×٩٠٠ أو أكبر). هي البطل هنا — اختر صورة تستحق ملء الشاشة."},
    {.key = "eyebrow", .label = "سطر صغير فوق العنوان", .kind = K::text, .hint = "مجموعة جديدة"},
    {.key = "title", .label = "العنوان", .kind = K::text, .help = "بلا صورة وبلا عنوان يختفي القسم.",
     .hint = "أناقة بلا ضجّة"},
    {.key = "subtitle", .label = "سطر تحت العنوان", .kind = K::multiline},
    {.key = "cta_text", .label = "نص الزر", .kind = K::text, .hint = "تسوّق الآن"},
    {.key = "cta_link", .label = "رابط الزر", .kind = K::text, .help = kLinkHelp, .hint = "/products"},
    {.key = "height", .label = "ارتفاع القسم", .kind = K::choice,
     .help = "«طويل» يملأ الشاشة ويعطي إحساساً فخماً. لا تستخدمه أكثر من مرّتين بصفحة.", .options = kHeight},
    {.key = "text_pos", .label = "مكان الكلام", .kind = K::choice, .options = kTextPos},
    {.key = "align", .label = "محاذاة الكلام", .kind = K::choice, .options = kAlign3},
    {.key = "overlay", .label = "طبقة التعتيم", .kind = K::choice,
     .help = "«داكنة» لكلام أبيض، و«فاتحة» لكلام أسود. «بلا» فقط إذا كانت صورتك هادئة جدًا، وإلا أصبح الكلام غير "
             "مقروء.",
     .options = kOverlay},
};
// Nine keys: empty image, title and subtitle, the button texts, and every choice field seeded to
// its list's first option. eyebrow is not seeded.
constexpr SeedValue kImagetextSeed[] = {
    {"image", V::Text, ""},          {"title", V::Text, ""},       {"subtitle", V::Text, ""},
    {"cta_text", V::Text, "تسوّق الآن"}, {"cta_link", V::Text, "/products"}, {"height", V::Text, "tall"},
    {"align", V::Text, "center"},     {"text_pos", V::Text, "middle"}, {"overlay", V::Text, "scrim"}};

// 12. shelf
constexpr SectionField kShelf[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "الأكثر طلباً"},
    {.key = "title", .label = "عنوان الرفّ", .kind = K::text, .hint = "منتجات مختارة"},
    {.key = "source", .label = "أي منتجات تظهر؟", .kind = K::choice, .options = kSource},
    {.key = "product_ids", .label = "المنتجات", .kind = K::products, .help = kPickedHelp, .max = 24},
    {.key = "limit", .label = "عدد المنتجات", .kind = K::number, .help = "الرفّ يُسحب جانبيًا، فلا مشكلة في العدد.",
     .min = 4, .max = 12},
    {.key = "size", .label = "حجم البطاقات", .kind = K::choice, .options = kShelfSize},
};
// Pairs source and product_ids like the products grid, but limit's minimum here is 4 instead of 2.
// The seeded 8 fits both ranges.
constexpr SeedValue kShelfSeed[] = {{"title", V::Text, "منتجات مختارة"},
                                    {"source", V::Text, "latest"},
                                    {"limit", V::Number, nullptr, 8},
                                    {"size", V::Text, "medium"}};

// 13. story
constexpr SectionField kStory[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "عن متجرنا"},
    {.key = "title", .label = "العنوان", .kind = K::text, .hint = "لماذا نحن مختلفون"},
    {.key = "body", .label = "النص", .kind = K::multiline,
     .help = "اترك سطرًا فارغًا بين الفقرات. هذا القسم بلا صور — الكلام وحده يحمله، فاجعله يستحق القراءة."},
    {.key = "align", .label = "المحاذاة", .kind = K::choice, .options = kAlign2},
    {.key = "size", .label = "حجم الخط", .kind = K::choice, .options = kStorySize},
};
// The only fields are texts and two choices, each choice seeded to its first option.
constexpr SeedValue kStorySeed[] = {
    {"title", V::Text, ""}, {"body", V::Text, ""}, {"align", V::Text, "center"}, {"size", V::Text, "large"}};

// 14. split
constexpr SectionField kSplit[] = {
    {.key = "image", .label = "الصورة", .kind = K::image, .help = "صورة طولية (٤:٥) تعطي أفضل نتيجة هنا."},
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text},
    {.key = "title", .label = "العنوان", .kind = K::text, .hint = "مصنوع ليبقى"},
    {.key = "body", .label = "النص", .kind = K::multiline},
    {.key = "cta_text", .label = "نص الزر (اختياري)", .kind = K::text},
    {.key = "cta_link", .label = "رابط الزر", .kind = K::text, .help = kLinkHelp, .hint = "/products"},
    {.key = "image_side", .label = "مكان الصورة", .kind = K::choice, .options = kSplitSide},
    {.key = "ratio", .label = "توزيع المساحة", .kind = K::choice, .options = kSplitRatio},
};
// image_side "start" and ratio "even" match the first entries of kSplitSide and kSplitRatio.
constexpr SeedValue kSplitSeed[] = {{"image", V::Text, ""},           {"title", V::Text, ""},
                                    {"body", V::Text, ""},            {"cta_link", V::Text, "/products"},
                                    {"image_side", V::Text, "start"}, {"ratio", V::Text, "even"}};

// 15. editorialcards
constexpr SectionField kEditorialItem[] = {
    {.key = "image", .label = "الصورة", .kind = K::image},
    {.key = "title", .label = "العنوان", .kind = K::text, .hint = "مجموعة الشتاء"},
    {.key = "subtitle", .label = "سطر صغير", .kind = K::text, .hint = "٢٤ قطعة"},
    {.key = "link", .label = "الرابط", .kind = K::text, .help = kLinkHelp, .hint = "/products"},
};
// At most three cards, each with image, title, subtitle and link.
constexpr SectionField kEditorial[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text},
    {.key = "title", .label = "عنوان القسم", .kind = K::text, .hint = "تسوّق حسب المناسبة"},
    {.key = "items", .label = "البطاقات", .kind = K::list,
     .help = "بطاقتان تعطيان أفضل شكل؛ وثلاث تصبح أضيق. كل بطاقة تحتاج إلى صورة قوية.", .itemFields = kEditorialItem,
     .maxItems = 3, .itemNoun = "بطاقة", .addLabel = "إضافة بطاقة"},
};
// A new editorial section has an empty title and no cards.
constexpr SeedValue kEditorialSeed[] = {{"title", V::Text, ""}, {"items", V::Items}};

// 16. tabs
constexpr SectionField kTabItem[] = {
    {.key = "label", .label = "اسم التبويب", .kind = K::text, .hint = "عروض"},
    {.key = "source", .label = "أي منتجات تظهر فيه؟", .kind = K::choice, .options = kTabSource},
};
// limit applies to each tab separately, and up to four tab rows are allowed.
constexpr SectionField kTabs[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text},
    {.key = "title", .label = "عنوان القسم", .kind = K::text, .hint = "تسوّق التشكيلة"},
    {.key = "layout", .label = "شكل العرض", .kind = K::choice, .options = kTabsLayout},
    {.key = "limit", .label = "عدد المنتجات بكل مجموعة", .kind = K::number, .min = 4, .max = 12},
    {.key = "items", .label = "المجموعات", .kind = K::list,
     .help = "مجموعتان إلى ثلاث هو الأفضل. المجموعة الفارغة (مثلًا «عروض» وليس لديك تخفيضات) تختفي وحدها بدلًا من عرض "
             "تبويب فارغ.",
     .itemFields = kTabItem, .maxItems = 4, .itemNoun = "مجموعة", .addLabel = "إضافة مجموعة"},
};
// Each SeedText pair becomes one key of a new tab row. These three rows give one tab per automatic
// source, each labelled.
constexpr SeedText kTabLatest[] = {{"label", "الأحدث"}, {"source", "latest"}};
constexpr SeedText kTabOffers[] = {{"label", "عروض"}, {"source", "discounted"}};
constexpr SeedText kTabTop[] = {{"label", "الأعلى تقييماً"}, {"source", "top_rated"}};
// Each SeedItem wraps one of the arrays above as a span. The order here is the order of the tabs
// in a new section.
constexpr SeedItem kTabItems[] = {{kTabLatest}, {kTabOffers}, {kTabTop}};
// The positional order is key, kind, text, number, flag, items. defaults() turns "items" into
// three objects, leaving room for one more under maxItems 4.
constexpr SeedValue kTabsSeed[] = {{"title", V::Text, "تسوّق التشكيلة"},
                                   {"layout", V::Text, "shelf"},
                                   {"limit", V::Number, nullptr, 8},
                                   {"items", V::Items, nullptr, 0, false, kTabItems}};

// 17. ugc
constexpr SectionField kUgcItem[] = {
    {.key = "image", .label = "الصورة", .kind = K::image},
    {.key = "link", .label = "رابط (اختياري)", .kind = K::text, .help = kLinkHelp},
};
// The account's handle and link sit beside up to twelve image rows, each with an optional link.
constexpr SectionField kUgc[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "شاركنا صورك"},
    {.key = "title", .label = "عنوان القسم", .kind = K::text, .hint = "من عملائنا"},
    {.key = "handle", .label = "اسم حسابك", .kind = K::text, .hint = "@mystore"},
    {.key = "link", .label = "رابط حسابك", .kind = K::text, .hint = "https://instagram.com/mystore"},
    {.key = "items", .label = "الصور", .kind = K::list,
     .help = "صور مربّعة من عملائك الحقيقيين. هذا أصدق دليل لديك — لا تستخدم صور مخازن.", .itemFields = kUgcItem,
     .maxItems = 12, .itemNoun = "صورة", .addLabel = "إضافة صورة"},
};
// handle and link are seeded empty, together with an empty "items" array.
constexpr SeedValue kUgcSeed[] = {
    {"title", V::Text, "من عملائنا"}, {"handle", V::Text, ""}, {"link", V::Text, ""}, {"items", V::Items}};

// 18. newsletter
constexpr const char* kEmailExample = "name@example.com";
// kEmailExample is the placeholder field's hint and is also written by the seed below as its
// stored value.
constexpr SectionField kNewsletter[] = {
    {.key = "eyebrow", .label = "سطر صغير", .kind = K::text, .hint = "ابقَ على اطّلاع"},
    {.key = "title", .label = "العنوان", .kind = K::text, .help = "إذا كان العنوان فارغًا يختفي القسم.",
     .hint = "كن أول من يعرف"},
    {.key = "subtitle", .label = "الوصف", .kind = K::multiline,
     .help = "اشرح ما الذي سيصلهم: عروض؟ منتجات جديدة؟ الزائر يتردّد حين لا يعرف."},
    {.key = "placeholder", .label = "نص داخل الخانة", .kind = K::text, .hint = kEmailExample},
    {.key = "button_text", .label = "نص الزر", .kind = K::text, .hint = "اشترك"},
    {.key = "success_text", .label = "رسالة النجاح", .kind = K::text, .hint = "تم تسجيل بريدك. شكراً لك!"},
    {.key = "note", .label = "ملاحظة صغيرة تحت الخانة", .kind = K::text,
     .help = "البريد يُحفظ في متجرك؛ تعرض القائمة أو تصدّرها CSV من صفحة «مشتركو النشرة» على الويب.",
     .hint = "لن نرسل رسائل مزعجة."},
};
// A new newsletter stores the example address as the text of its input's placeholder, and its
// button and success texts are filled in.
constexpr SeedValue kNewsletterSeed[] = {{"title", V::Text, "كن أول من يعرف"},
                                         {"placeholder", V::Text, kEmailExample},
                                         {"button_text", V::Text, "اشترك"},
                                         {"success_text", V::Text, "تم تسجيل بريدك. شكراً لك!"}};

// 19. cover
constexpr SectionField kCover[] = {
    {.key = "image", .label = "صورة الغلاف", .kind = K::image,
     .help = "صورة عريضة جدًا (١٦٠٠×٤٠٠ تقريبًا). بلا صورة يظهر الغلاف بلون متجرك."},
    {.key = "title", .label = "الاسم تحت الشعار", .kind = K::text, .help = "فارغ = اسم متجرك من الإعدادات.",
     .hint = "اتركه فارغًا ليظهر اسم متجرك"},
    {.key = "subtitle", .label = "السطر تحت الاسم", .kind = K::text, .hint = "اتركه فارغًا ليظهر وصف متجرك"},
    {.key = "show_logo", .label = "إظهار الشعار الدائري", .kind = K::boolean},
    {.key = "show_socials", .label = "إظهار أزرار واتساب ومواقع التواصل", .kind = K::boolean,
     .help = "تُقرأ من معلومات التواصل في الإعدادات."},
    {.key = "shape", .label = "حافّة الغلاف السفلية", .kind = K::choice, .options = kCoverShape},
};
// show_logo and show_socials start on. title and subtitle start empty, and the field help says an
// empty title falls back to the store name from settings.
constexpr SeedValue kCoverSeed[] = {{"image", V::Text, ""},
                                    {"title", V::Text, ""},
                                    {"subtitle", V::Text, ""},
                                    {"show_logo", V::Flag, nullptr, 0, true},
                                    {"show_socials", V::Flag, nullptr, 0, true},
                                    {"shape", V::Text, "curved"}};

// 20. slider
constexpr SectionField kSliderItem[] = {
    {.key = "image", .label = "الصورة", .kind = K::image},
    {.key = "link", .label = "رابط عند الضغط (اختياري)", .kind = K::text, .help = kLinkHelp},
};
// Up to eight banner rows of image and optional link, plus the autoplay switch and the shape
// choice.
constexpr SectionField kSlider[] = {
    {.key = "items", .label = "اللافتات", .kind = K::list,
     .help = "صور عريضة بنسبة ٥:٢ (مثلًا ١٥٠٠×٦٠٠). تختفي الشرائح إذا لم توجد أي صورة.", .itemFields = kSliderItem,
     .maxItems = 8, .itemNoun = "لافتة", .addLabel = "إضافة لافتة"},
    {.key = "autoplay", .label = "تتقلّب تلقائيًا", .kind = K::boolean},
    {.key = "ratio", .label = "شكل اللافتة", .kind = K::choice, .options = kSliderRatio},
};
// autoplay starts on and the shape starts "wide". items starts as an empty array.
constexpr SeedValue kSliderSeed[] = {
    {"items", V::Items}, {"autoplay", V::Flag, nullptr, 0, true}, {"ratio", V::Text, "wide"}};

// 21. catalog
constexpr SectionField kCatalog[] = {
    {.key = "title", .label = "عنوان فوق المنتجات (اختياري)", .kind = K::text, .hint = "منتجاتنا"},
    {.key = "show_search", .label = "خانة البحث", .kind = K::boolean},
    {.key = "show_categories", .label = "شرائح التصنيفات", .kind = K::boolean},
    {.key = "all_label", .label = "اسم شريحة «الكل»", .kind = K::text, .hint = "كل المنتجات"},
    {.key = "sort", .label = "ترتيب المنتجات", .kind = K::choice, .options = kSort},
    {.key = "density", .label = "عدد المنتجات في السطر", .kind = K::choice, .options = kDensity},
    {.key = "empty_text", .label = "رسالة الزبون حين يكون الكتالوج فارغًا", .kind = K::text,
     .hint = "نجهّز المنتجات الآن — عُد إلينا قريبًا"},
};
// Seven keys seeded. Both switches start on, and title and empty_text start as "".
constexpr SeedValue kCatalogSeed[] = {{"title", V::Text, ""},
                                      {"show_search", V::Flag, nullptr, 0, true},
                                      {"show_categories", V::Flag, nullptr, 0, true},
                                      {"all_label", V::Text, "كل المنتجات"},
                                      {"sort", V::Text, "latest"},
                                      {"density", V::Text, "comfortable"},
                                      {"empty_text", V::Text, ""}};

// The catalogue in the add-section sheet's order, which is also the order of() searches. Each
// entry lists type, title, description, icon, repeatable, fields and seed. Six types are not
// repeatable: hero, categories, ugc, newsletter, cover and catalog. addable drops each of them
// once present. The type strings are stored in every section, so renaming one makes of() return
// nullptr for saved sections.
constexpr StoreSectionDef kSections[] = {
    {"hero", "القسم الترحيبي", "أول ما يراه الزائر: عنوان كبير، ووصف قصير، وزر، وصورة خلفية إن أردت.", "image", false,
     kHero, kHeroSeed},
    {"categories", "الفئات", "شبكة فئات متجرك ليتنقّل الزائر بينها بسرعة.", "grid", false, kCategories,
     kCategoriesSeed},
    {"products", "شبكة منتجات", "منتجات مختارة تلقائياً: الأحدث، أو المخفّضة، أو الأعلى تقييماً.", "shopping_bag", true,
     kProducts, kProductsSeed},
    {"banner", "شريط عرض", "شريط ملوّن (أو بصورة) لعرض أو تخفيض مع زر.", "tag", true, kBanner, kBannerSeed},
    {"trust", "مزايا المتجر", "أربع بطاقات صغيرة: الشحن، الضمان، الإرجاع، الدعم…", "ribbon", true, kTrust, kTrustSeed},
    {"gallery", "معرض صور", "صور من متجرك أو مجموعاتك — كل صورة قابلة للربط بصفحة.", "camera", true, kGallery,
     kGallerySeed},
    {"richtext", "نص وصورة", "فقرة تعريفية عن متجرك مع صورة بجانبها — بديل صفحة «من نحن».", "document_text", true,
     kRichtext, kRichtextSeed},
    {"testimonials", "آراء العملاء", "اقتباسات من عملائك مع تقييم بالنجوم.", "chat", true, kTestimonials,
     kTestimonialsSeed},
    {"video", "فيديو", "فيديو من يوتيوب أو فيميو أو ملف مباشر — لا يُحمَّل إلا عند ضغط الزائر عليه.", "video", true,
     kVideo, kVideoSeed},
    {"countdown", "عدّاد تنازلي", "عدّاد لحظي لعرض ينتهي بوقت محدد، مع زر. يختفي (أو يعرض رسالة) بعد انتهائه.",
     "hourglass", true, kCountdown, kCountdownSeed},
    {"imagetext", "صورة بعرض الشاشة + نص",
     "صورة كبيرة تملأ الشاشة والكلام فوقها. أقوى عنصر في متجرك — ضعها أكثر من مرة بصور مختلفة، هكذا تبني المتاجر "
     "العالمية صفحاتها.",
     "image", true, kImagetext, kImagetextSeed},
    {"shelf", "رفّ منتجات أفقي",
     "صفّ منتجات يُسحب جانبيًا. يعرض تشكيلة دون أن يأخذ مساحة شبكة كاملة — فتستطيع عرض عدة مجموعات في صفحة واحدة.",
     "cart", true, kShelf, kShelfSeed},
    {"story", "نص فقط", "كتلة كلام بلا صورة ولا بطاقات. تمنح الصفحة متنفّسًا وتتحدث عن متجرك.", "book", true, kStory,
     kStorySeed},
    {"split", "صورة وكلام جنبًا إلى جنب", "صورة على جهة ونص على الجهة الأخرى. تستطيع عكس الجهة وتغيير النسبة.", "table",
     true, kSplit, kSplitSeed},
    {"editorialcards", "بطاقات ترويجية كبيرة", "بطاقتان أو ثلاث بصور كبيرة وعنوان فوقها — لمجموعات أو عروض.", "star",
     true, kEditorial, kEditorialSeed},
    {"tabs", "مجموعات بتبويبات",
     "عدة مجموعات منتجات في قسم واحد، والزائر يبدّل بينها دون تحميل. تعرض ثلاث تشكيلات في مساحة واحدة.", "list", true,
     kTabs, kTabsSeed},
    {"ugc", "صور العملاء (إنستغرام)", "شبكة صور مربّعة من عملائك أو حسابك. أقوى دليل اجتماعي وأصدقه.", "heart", false,
     kUgc, kUgcSeed},
    {"newsletter", "نشرة بريدية",
     "صندوق يجمع بريد زوّارك. يُحفظ البريد فعليًا وتستطيع عرضه وتصديره من لوحة التحكم على الويب.", "mail", false,
     kNewsletter, kNewsletterSeed},
    {"cover", "غلاف المتجر",
     "صورة عريضة أعلى الصفحة، وعليها شعارك الدائري واسم متجرك ووصفه وأزرار التواصل الاجتماعي. تقوم مقام الهيدر — ضعها "
     "أول قسم.",
     "building_shop", false, kCover, kCoverSeed},
    {"slider", "شرائح لافتات", "لافتات عريضة تتقلّب تلقائيًا، وتظهر اللافتة التالية على الطرف. لعروضك ومجموعاتك الجديدة.",
     "play", true, kSlider, kSliderSeed},
    {"catalog", "كتالوج المنتجات", "كل منتجاتك في صفحة واحدة: خانة بحث، وشرائح التصنيفات، والمنتجات تحت بعضها.", "cube",
     false, kCatalog, kCatalogSeed},
};

// Ties the table to the count promised in StoreSectionDef::all's comment. Adding or removing a
// type fails to compile until both agree.
static_assert(std::size(kSections) == 21);

}  // namespace

// kNames is indexed by the enum's underlying value, so it must follow FieldKind's declaration
// order. For example, FieldKind::stars, the seventh enumerator, gives "FieldKind.stars".
QString fieldKindName(FieldKind kind) {
    static constexpr const char* kNames[] = {"text",   "multiline", "image",    "boolean", "choice",  "number",
                                             "stars", "datetime",  "list",     "color",   "products"};
    return QStringLiteral("FieldKind.") + QString::fromLatin1(kNames[static_cast<int>(kind)]);
}

// Builds the data in seed order, and keys the seed omits are absent. For example, hero gives
// {"title":"","subtitle":"","cta_text":…,"cta_link":"/products","show_stats":false}.
Json StoreSectionDef::defaults() const {
    Json data = Json::object();
    for (const SeedValue& v : seed) {
        switch (v.kind) {
            // A nullptr text is written as "", so the key still exists and no null pointer is read
            // as a string.
            case SeedValue::Kind::Text: data[v.key] = v.text ? v.text : ""; break;
            case SeedValue::Kind::Number: data[v.key] = v.number; break;
            case SeedValue::Kind::Flag: data[v.key] = v.flag; break;
            // Each SeedItem becomes one object of the array. An empty span gives [], so list
            // sections start with an empty but present "items".
            case SeedValue::Kind::Items: {
                Json items = Json::array();
                for (const SeedItem& item : v.items) {
                    Json one = Json::object();
                    for (const SeedText& t : item.entries) one[t.key] = t.text;
                    items.push_back(std::move(one));
                }
                data[v.key] = std::move(items);
                break;
            }
        }
    }
    return data;
}

// The span covers the whole static array. Pointers into it, as handed out by addable and of, stay
// valid for the program's life.
std::span<const StoreSectionDef> StoreSectionDef::all() { return kSections; }

// A linear scan with exact, case-sensitive comparison. It returns nullptr for an empty or unknown
// type.
const StoreSectionDef* StoreSectionDef::of(const QString& type) {
    for (const StoreSectionDef& s : kSections)
        if (type == QString::fromUtf8(s.type)) return &s;
    return nullptr;
}

// Every call draws a new id, so two sections of one repeatable type added in a row differ. visible
// starts true, and data is a fresh defaults() object, not shared with any other section.
Json StoreSectionDef::blank(const StoreSectionDef& def) {
    Json section = Json::object();
    section["id"] = newId().toStdString();
    section["type"] = def.type;
    section["visible"] = true;
    section["data"] = def.defaults();
    return section;
}

QString StoreSectionDef::newId() {
    // Ids only tell sections apart on one page; a plain generator is enough.
    const quint32 n = QRandomGenerator::global()->bounded(quint32(0x7FFFFFFF));
    // The hex is not padded, so the length varies: n = 255 gives "sec_ff", and the largest n,
    // 0x7FFFFFFE, gives "sec_7ffffffe".
    return QStringLiteral("sec_") + QString::number(n, 16);
}
