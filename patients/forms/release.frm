

                AUTHORIZATION FOR RELEASE OF INFORMATION


Patient name: ________________________________   Date of birth: __________

I hereby authorize the release of information from my clinical record to,
and the exchange of information with, my therapist:
(the therapist's name is printed on this line)

Information to be released or exchanged:

    [ ] Dates of attendance              [ ] Diagnosis
    [ ] Treatment summary                [ ] Results of testing
    [ ] Other: _______________________________________________

To or from (name and address):

    __________________________________________________________________

    __________________________________________________________________

Purpose of the release: _______________________________________________

I understand that I may revoke this authorization in writing at any time,
except where information has already been released in reliance on it.
Unless revoked, it expires one year from the date it is signed.
Information released under it may not be passed on without my written
consent, except where the law requires it.


________________________________________             ______________
Signature of patient or guardian                      Date



________________________________________             ______________
(the therapist's name, the date and the licence are printed on this line)
