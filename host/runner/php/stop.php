<?php

// ---------------------------------------------------------------------------------------------
// Stops: what ends a request early, with the sentences shown

// A stop with sentences for the person running the load, and the HTTP status of its page.
class ZelStop extends Exception
{
    public $sentences;
    public $status;

    public function __construct($sentences, $status = 500)
    {
        parent::__construct(implode(' ', (array)$sentences));
        $this->sentences = (array)$sentences;
        $this->status = $status;
    }
}

// A step that failed on the server; the report is recorded and shown.
class ZelFailure extends Exception
{
    public $report;

    public function __construct($report)
    {
        parent::__construct($report['error']);
        $this->report = $report;
    }
}
