/*
 * Accepts or refuses event names, property names and the values of two reserved properties.
 * ValidateProperties takes each entry through the name rule first, then the value check if the
 * name is reserved, and copies survivors into a new object, so one bad entry costs only itself.
 * The currency set is the only state kept between calls.
 */
#include "analytics/QuillValidation.h"

#include "engine/core/Strings.h"

#include <cmath>
#include <unordered_set>

namespace quill {

namespace {

bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool isNameChar(char c) {
  return isLower(c) || (c >= '0' && c <= '9') || c == '_';
}

const std::unordered_set<std::string>& currencyCodes() {
  static const std::unordered_set<std::string> codes = [] {
    // Adjacent literals join into one text, so each line but the last ends in a space; without it
    // BTN and BWP would merge into one entry.
    static const char* const kCodes =
        "AED AFN AMD ANG AOA ARS AUD AWG AZN BAM BBD BDT BGN BHD BIF BMD BND BOB BRL BSD BTN "
        "BWP BYN BYR BZD CAD CDF CHF CLP CNY COP CRC CUC CUP CVE CZK DJF DKK DOP DZD EGP ERN "
        "ETB EUR FJD FKP FOK GBP GEL GGP GHS GIP GMD GNF GTQ GYD HKD HNL HRK HTG HUF IDR ILS "
        "IMP INR IQD IRR ISK JEP JMD JOD JPY KES KGS KHR KID KMF KPW KRW KWD KYD KZT LAK LBP "
        "LKR LRD LSL LTL LVL LYD MAD MDL MGA MKD MMK MNT MOP MRO MRU MUR MVR MWK MXN MYR MZN "
        "NAD NGN NIO NOK NPR NZD OMR PAB PEN PGK PHP PKR PLN PYG QAR RON RSD RUB RWF SAR SBD "
        "SCR SDG SEK SGD SHP SLE SLL SOS SRD SSP STD STN SVC SYP SZL THB TJS TMT TND TOP TRY "
        "TTD TVD TWD TZS UAH UGX USD UYU UZS VEF VES VND VUV WST XAF XCD XDR XOF XPF YER ZAR "
        "ZMW ZWL";
    std::unordered_set<std::string> set;
    for (const std::string& code : eng::split(kCodes, " ")) set.insert(code);
    return set;
  }();
  return codes;
}

const char* const kReservedPrefix = "日志校验不合法---传入Quill-SDK的当前事件中参数名称 ";

// The parentheses build a std::string first, because two character pointers cannot be added.
std::string nullText(const std::string& name) {
  return kReservedPrefix + ("\"" + name + "\"") + " 的值不允许为null";
}

}  // namespace

bool matchesNameRule(std::string_view name) {
  // The length is tested first, so name[0] is read only when it exists.
  if (name.size() < 2 || name.size() > 50 || !isLower(name[0])) return false;
  for (size_t i = 1; i < name.size(); ++i) {
    if (!isNameChar(name[i])) return false;
  }
  return true;
}

bool ValidateEventName(const std::string& name, const PostFn& post) {
  if (name.empty()) {
    post("日志校验不合法--传入QuillSDK的 <event_name> 的值不合法，请勿传入空值。\n非法内容值：)");
    return false;
  }
  return matchesNameRule(name);
}

bool ValidatePropertyName(const std::string& name) {
  if (name.empty()) return false;
  std::string_view rest(name);
  // Only one # is removed: #amount is tested as amount, a lone # fails as too short, and ##ab
  // fails on its second #.
  if (rest[0] == '#') rest.remove_prefix(1);
  return matchesNameRule(rest);
}

bool isCurrencyCode(std::string_view text) {
  // The set holds upper-case codes, so usd is looked up as USD.
  return currencyCodes().count(eng::toUpper(text)) > 0;
}

Json ValidateProperties(const Json& input, const PostFn& post) {
  Json result = Json::object();
  // Anything but an object gives an empty object, without a message.
  if (!input.is_object()) return result;
  for (auto it = input.begin(); it != input.end(); ++it) {
    const std::string& name = it.key();
    const Json& value = it.value();
    if (!ValidatePropertyName(name)) {
      post(
          "日志校验不合法---传入Quill-"
          "SDK的当前事件中参数名称不合法，字段名称校验规则《小写字母开头、"
          "仅允许包含小写字母 数字 下划线、最大长度50位》\n非法参数名称：" +
          name + "\n已将该属性删除。");
      continue;
    }
    if (name == "#amount") {
      if (value.is_null()) {
        post(nullText(name));
        continue;
      }
      double amount = numericReading(value);
      if (amount == 0.0 || std::isnan(amount)) {
        post(kReservedPrefix + std::string("\"#amount\"") +
             " 的值必须为数值类型，已将该属性删除：" + textOf(value));
        continue;
      }
    } else if (name == "#unit") {
      if (value.is_null()) {
        post(nullText(name));
        continue;
      }
      std::string text = textOf(value);
      if (!isCurrencyCode(text)) {
        post(kReservedPrefix + std::string("\"#unit\"") + " 的值必须为指定类型，已将该属性：" +
             text + "删除。指定类型详情请联系Quill对接人。");
        continue;
      }
    }
    // The original value is stored, not its numeric reading or upper-case form: a unit of usd
    // stays usd.
    result[name] = value;
  }
  return result;
}

}  // namespace quill
