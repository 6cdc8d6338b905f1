#pragma once

namespace cases {

class prjmgr;

// The case transfer "案件轉入" of the customer and case manager opener: the case picker `sel_prj`
// chooses a case file, which is extracted into a staging folder of the run's temporary folder;
// `sel_cust` chooses the customer (or a new one copied from the file); the case is filed under
// it with a new case id and new item ids (transferCase), and the opener's customer list shows
// the customer selected with its cases. Cancelling either dialog changes nothing; every failure
// is said and leaves the tables as they were.
void append4(prjmgr &opener);

} // namespace cases
